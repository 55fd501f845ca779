#include "http/routes.hpp"

#include <array>

#include "endpoints/endpoints.hpp"
#include "uploads/tus/tus_headers.hpp"

namespace razorezi {

namespace {

// A session request carries one PIN: a few bytes. This leaves room for any
// JSON framing while keeping a hostile body small.
constexpr std::size_t SESSION_BODY_LIMIT = 4 * 1024;

constexpr Route get(std::string_view path, RouteUse use, Endpoint endpoint, RunOn run_on = RunOn::loop) {
    return Route{"GET", path, use, false, BodyUse::none, 0, run_on, endpoint, nullptr};
}

constexpr Route post_json(std::string_view path, RouteUse use, Endpoint endpoint, RunOn run_on,
                          std::size_t limit = JSON_BODY_LIMIT) {
    return Route{"POST", path, use, false, BodyUse::bounded, limit, run_on, endpoint, nullptr};
}

// GET routes, tried in order: exact paths first, then the two prefixes,
// then the one exact route that follows them.
const std::array<Route, 13> GET_EXACT = {{
    get("/", RouteUse::shell, serve_page),
    get("/index.html", RouteUse::shell, serve_page),
    get("/api/files", RouteUse::read, serve_listing, RunOn::pool),
    get("/qr", RouteUse::about, serve_qr, RunOn::pictures),
    get("/manifest.json", RouteUse::shell, serve_manifest),
    get("/sw.js", RouteUse::shell, serve_service_worker),
    get("/favicon.ico", RouteUse::shell, serve_favicon),
    get("/logo.png", RouteUse::shell, serve_logo),
    get("/api/meta", RouteUse::about, serve_meta),
    get("/api/text", RouteUse::read, serve_text_list),
    // The way in to secure mode: answered in clear, and in every access mode.
    get(TRUST_PAGE_PATH, RouteUse::shell, serve_trust_page),
    get(TRUST_CERTIFICATE_PATH, RouteUse::shell, serve_trust_certificate),
    get(TRUST_PROFILE_PATH, RouteUse::shell, serve_trust_profile),
}};

const std::array<Route, 2> GET_PREFIX = {{
    {"GET", "/dl/", RouteUse::read, true, BodyUse::none, 0, RunOn::loop, serve_download, nullptr},
    // Answered on the loop when made before; a decode takes its turn among pictures.
    {"GET", "/thumb/", RouteUse::read, true, BodyUse::none, 0, RunOn::loop, nullptr, serve_thumbnail},
}};

const std::array<Route, 1> GET_AFTER_PREFIX = {{
    get("/dl-bulk", RouteUse::read, serve_bulk_download, RunOn::archives),
}};

// Resumable uploads: created at TUS_PATH (with or without its last slash),
// then each written, asked about and given up at TUS_PATH + its id; quick
// steps, all on the loop (the bytes are written there as they arrive, as
// /upload writes its parts). Every reply says the protocol's version.
constexpr std::string_view TUS_COLLECTION = TUS_PATH.substr(0, TUS_PATH.size() - 1);

constexpr Route tus(std::string_view method, std::string_view path, RouteUse use, bool prefix, Endpoint endpoint,
                    AsyncEndpoint receiving) {
    const BodyUse body = receiving ? BodyUse::streamed : BodyUse::none;
    return Route{method, path, use, prefix, body, 0, RunOn::loop, endpoint, receiving, "Tus-Resumable", TUS_VERSION};
}

const std::array<Route, 18> OTHER = {{
    // Posting a text adds to the share like an upload; removing texts takes the PIN.
    {"POST", "/api/text", RouteUse::upload, false, BodyUse::bounded, TEXT_BODY_LIMIT, RunOn::loop, serve_text_post, nullptr},
    post_json("/api/text/clear", RouteUse::manage, serve_text_clear, RunOn::loop, PIN_BODY_LIMIT),
    {"DELETE", "/api/text/", RouteUse::manage, true, BodyUse::bounded, PIN_BODY_LIMIT, RunOn::loop, serve_text_delete, nullptr},
    {"POST", "/upload", RouteUse::upload, false, BodyUse::streamed, 0, RunOn::loop, nullptr, serve_upload},
    post_json("/delete", RouteUse::manage, serve_delete, RunOn::pool),
    post_json("/api/bulk-delete", RouteUse::manage, serve_bulk_delete, RunOn::pool),
    post_json("/api/mkdir", RouteUse::manage, serve_mkdir, RunOn::pool),
    post_json("/api/rename", RouteUse::manage, serve_rename, RunOn::pool),
    post_json("/api/move", RouteUse::manage, serve_move, RunOn::pool),
    post_json("/api/session", RouteUse::session, serve_session, RunOn::loop, PIN_BODY_LIMIT),
    post_json("/dl-bulk", RouteUse::read, serve_bulk_download, RunOn::archives),
    tus("POST", TUS_PATH, RouteUse::upload, false, nullptr, serve_tus_create),
    tus("POST", TUS_COLLECTION, RouteUse::upload, false, nullptr, serve_tus_create),
    tus("PATCH", TUS_PATH, RouteUse::upload, true, nullptr, serve_tus_patch),
    // Tells how far an upload has come: only its own sender knows its id.
    tus("HEAD", TUS_PATH, RouteUse::about, true, serve_tus_head, nullptr),
    // Giving an upload up removes what it had written.
    tus("DELETE", TUS_PATH, RouteUse::upload, true, serve_tus_delete, nullptr),
    tus("OPTIONS", TUS_PATH, RouteUse::about, true, serve_tus_options, nullptr),
    {"OPTIONS", "", RouteUse::about, true, BodyUse::none, 0, RunOn::loop, serve_options, nullptr},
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

template <std::size_t N>
void add_all(std::vector<const Route*>& out, const std::array<Route, N>& routes) {
    for (const auto& route : routes) out.push_back(&route);
}

}  // namespace

std::vector<const Route*> all_routes() {
    std::vector<const Route*> out;
    add_all(out, GET_EXACT);
    add_all(out, GET_PREFIX);
    add_all(out, GET_AFTER_PREFIX);
    add_all(out, OTHER);
    return out;
}

bool is_known_method(std::string_view method, std::string_view path) {
    if (method == "GET" || method == "POST" || method == "OPTIONS") return true;
    return match(OTHER, method, path).has_value();
}

bool is_way_in(std::string_view method, std::string_view path) {
    if (method != "GET") return false;
    const std::string_view trimmed = without_trailing_slashes(path);
    return trimmed == TRUST_PAGE_PATH || trimmed == TRUST_CERTIFICATE_PATH || trimmed == TRUST_PROFILE_PATH ||
           trimmed == "/logo.png" || trimmed == "/favicon.ico";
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
