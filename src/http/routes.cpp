#include "http/routes.hpp"

#include <array>

#include "endpoints/endpoints.hpp"
#include "uploads/tus/tus_headers.hpp"

namespace razorezi {

namespace {

constexpr Route get(std::string_view path, Endpoint endpoint, RunOn run_on = RunOn::loop) {
    return Route{"GET", path, false, BodyUse::none, 0, run_on, endpoint, nullptr};
}

// GET routes, tried in order: exact paths first, then the two prefixes,
// then the one exact route that follows them.
const std::array<Route, 9> GET_EXACT = {{
    get("/", serve_page),
    get("/index.html", serve_page),
    get("/api/files", serve_listing, RunOn::pool),
    get("/qr", serve_qr, RunOn::pictures),
    get("/manifest.json", serve_manifest),
    get("/sw.js", serve_service_worker),
    get("/favicon.ico", serve_favicon),
    get("/logo.png", serve_logo),
    get("/api/meta", serve_meta),
}};

const std::array<Route, 2> GET_PREFIX = {{
    {"GET", "/dl/", true, BodyUse::none, 0, RunOn::loop, serve_download, nullptr},
    // Answered on the loop when made before; a decode takes its turn among pictures.
    {"GET", "/thumb/", true, BodyUse::none, 0, RunOn::loop, nullptr, serve_thumbnail},
}};

const std::array<Route, 1> GET_AFTER_PREFIX = {{
    get("/dl-bulk", serve_bulk_download, RunOn::archives),
}};

// Resumable uploads: created at TUS_PATH (with or without its last slash),
// then each written, asked about and given up at TUS_PATH + its id; quick
// steps, all on the loop (the bytes are written there as they arrive, as
// /upload writes its parts). Every reply says the protocol's version.
constexpr std::string_view TUS_COLLECTION = TUS_PATH.substr(0, TUS_PATH.size() - 1);

constexpr Route tus(std::string_view method, std::string_view path, bool prefix, Endpoint endpoint,
                    AsyncEndpoint receiving) {
    const BodyUse body = receiving ? BodyUse::streamed : BodyUse::none;
    return Route{method, path, prefix, body, 0, RunOn::loop, endpoint, receiving, "Tus-Resumable", TUS_VERSION};
}

const std::array<Route, 11> OTHER = {{
    {"POST", "/upload", false, BodyUse::streamed, 0, RunOn::loop, nullptr, serve_upload},
    {"POST", "/delete", false, BodyUse::bounded, JSON_BODY_LIMIT, RunOn::pool, serve_delete, nullptr},
    {"POST", "/api/bulk-delete", false, BodyUse::bounded, JSON_BODY_LIMIT, RunOn::pool, serve_bulk_delete, nullptr},
    {"POST", "/dl-bulk", false, BodyUse::bounded, JSON_BODY_LIMIT, RunOn::archives, serve_bulk_download, nullptr},
    tus("POST", TUS_PATH, false, nullptr, serve_tus_create),
    tus("POST", TUS_COLLECTION, false, nullptr, serve_tus_create),
    tus("PATCH", TUS_PATH, true, nullptr, serve_tus_patch),
    tus("HEAD", TUS_PATH, true, serve_tus_head, nullptr),
    tus("DELETE", TUS_PATH, true, serve_tus_delete, nullptr),
    tus("OPTIONS", TUS_PATH, true, serve_tus_options, nullptr),
    {"OPTIONS", "", true, BodyUse::none, 0, RunOn::loop, serve_options, nullptr},
}};

std::string_view without_trailing_slashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path.empty() ? "/" : path;
}

template <std::size_t N>
std::optional<RouteMatch> match(const std::array<Route, N>& routes, std::string_view method, std::string_view path) {
    for (const auto& route : routes) {
        if (route.method != method) continue;
        if (!route.prefix && route.path == path) return RouteMatch{&route, {}};
        if (route.prefix && path.starts_with(route.path)) return RouteMatch{&route, std::string(path.substr(route.path.size()))};
    }
    return std::nullopt;
}

}  // namespace

bool is_known_method(std::string_view method, std::string_view path) {
    if (method == "GET" || method == "POST" || method == "OPTIONS") return true;
    return match(OTHER, method, path).has_value();
}

bool changes_state(std::string_view method) { return method == "POST" || method == "PATCH" || method == "DELETE"; }

std::optional<RouteMatch> find_route(std::string_view method, std::string_view path) {
    if (method != "GET") return match(OTHER, method, path);
    const std::string_view trimmed = without_trailing_slashes(path);
    if (auto found = match(GET_EXACT, method, trimmed)) return found;
    if (auto found = match(GET_PREFIX, method, trimmed)) return found;
    return match(GET_AFTER_PREFIX, method, trimmed);
}

}  // namespace razorezi
