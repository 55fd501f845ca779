#include "http/routes.hpp"

#include <array>

namespace razorezi {

namespace {

using H = RazoreziHandler;

template <Response (H::*method)()>
Response exact(H& handler, std::string_view) {
    return (handler.*method)();
}

template <Response (H::*method)(std::string_view)>
Response with_rest(H& handler, std::string_view rest) {
    return (handler.*method)(rest);
}

boost::asio::awaitable<Response> upload(H& handler, BodyStream& body) { return handler._handle_upload(body); }

constexpr Route get(std::string_view path, Endpoint endpoint, RunOn run_on = RunOn::loop) {
    return Route{"GET", path, false, BodyUse::none, 0, run_on, endpoint, nullptr};
}

// GET routes, tried in order: exact paths first, then the two prefixes,
// then the one exact route that follows them.
const std::array<Route, 9> GET_EXACT = {{
    get("/", exact<&H::_serve_index>),
    get("/index.html", exact<&H::_serve_index>),
    get("/api/files", exact<&H::_api_files>, RunOn::pool),
    get("/qr", exact<&H::_serve_qr>, RunOn::pool),
    get("/manifest.json", exact<&H::_serve_manifest>),
    get("/sw.js", exact<&H::_serve_sw>),
    get("/favicon.ico", exact<&H::_serve_favicon>),
    get("/logo.png", exact<&H::_serve_logo>),
    get("/api/meta", exact<&H::_serve_meta>),
}};

const std::array<Route, 2> GET_PREFIX = {{
    {"GET", "/dl/", true, BodyUse::none, 0, RunOn::loop, with_rest<&H::_serve_download>, nullptr},
    {"GET", "/thumb/", true, BodyUse::none, 0, RunOn::pool, with_rest<&H::_serve_thumb>, nullptr},
}};

const std::array<Route, 1> GET_AFTER_PREFIX = {{
    get("/dl-bulk", exact<&H::_serve_bulk_download>, RunOn::pool),
}};

const std::array<Route, 5> OTHER = {{
    {"POST", "/upload", false, BodyUse::streamed, 0, RunOn::loop, nullptr, upload},
    {"POST", "/delete", false, BodyUse::bounded, JSON_BODY_LIMIT, RunOn::pool, exact<&H::_handle_delete>, nullptr},
    {"POST", "/api/bulk-delete", false, BodyUse::bounded, JSON_BODY_LIMIT, RunOn::pool,
     exact<&H::_handle_bulk_delete>, nullptr},
    {"POST", "/dl-bulk", false, BodyUse::bounded, JSON_BODY_LIMIT, RunOn::pool, exact<&H::_serve_bulk_download>,
     nullptr},
    {"OPTIONS", "", true, BodyUse::none, 0, RunOn::loop, exact<&H::do_OPTIONS>, nullptr},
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

bool is_known_method(std::string_view method) { return method == "GET" || method == "POST" || method == "OPTIONS"; }

std::optional<RouteMatch> find_route(std::string_view method, std::string_view path) {
    if (method != "GET") return match(OTHER, method, path);
    const std::string_view trimmed = without_trailing_slashes(path);
    if (auto found = match(GET_EXACT, method, trimmed)) return found;
    if (auto found = match(GET_PREFIX, method, trimmed)) return found;
    return match(GET_AFTER_PREFIX, method, trimmed);
}

}  // namespace razorezi
