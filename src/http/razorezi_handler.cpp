#include "http/razorezi_handler.hpp"

#include <array>

#include "app/identity.hpp"
#include "http/json_writer.hpp"

namespace razorezi {

namespace {

using ExactEndpoint = void (RazoreziHandler::*)();
using PrefixEndpoint = void (RazoreziHandler::*)(std::string_view);

struct ExactRoute {
    std::string_view path;
    ExactEndpoint endpoint;
};

struct PrefixRoute {
    std::string_view prefix;
    PrefixEndpoint endpoint;
};

// GET routes, tried in order: exact paths first, then the two prefixes, then
// the one exact route that follows them.
constexpr std::array<ExactRoute, 9> GET_EXACT = {{
    {"/", &RazoreziHandler::_serve_index},
    {"/index.html", &RazoreziHandler::_serve_index},
    {"/api/files", &RazoreziHandler::_api_files},
    {"/qr", &RazoreziHandler::_serve_qr},
    {"/manifest.json", &RazoreziHandler::_serve_manifest},
    {"/sw.js", &RazoreziHandler::_serve_sw},
    {"/favicon.ico", &RazoreziHandler::_serve_favicon},
    {"/logo.png", &RazoreziHandler::_serve_logo},
    {"/api/meta", &RazoreziHandler::_serve_meta},
}};

constexpr std::array<PrefixRoute, 2> GET_PREFIX = {{
    {"/dl/", &RazoreziHandler::_serve_download},
    {"/thumb/", &RazoreziHandler::_serve_thumb},
}};

constexpr std::array<ExactRoute, 1> GET_AFTER_PREFIX = {{
    {"/dl-bulk", &RazoreziHandler::_serve_bulk_download},
}};

constexpr std::array<ExactRoute, 4> POST_ROUTES = {{
    {"/upload", &RazoreziHandler::_handle_upload},
    {"/delete", &RazoreziHandler::_handle_delete},
    {"/api/bulk-delete", &RazoreziHandler::_handle_bulk_delete},
    {"/dl-bulk", &RazoreziHandler::_serve_bulk_download},
}};

std::string strip_trailing_slashes(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path.empty() ? "/" : path;
}

template <size_t N>
const ExactRoute* find_exact(const std::array<ExactRoute, N>& routes, std::string_view path) {
    for (const auto& route : routes) {
        if (route.path == path) return &route;
    }
    return nullptr;
}

}  // namespace

void serve_connection(Exchange& exchange, PinThrottle& pin_throttle) {
    if (exchange.read_head() != HeadStatus::ready) return;
    RazoreziHandler(exchange, pin_throttle).handle();
}

void RazoreziHandler::handle() {
    const std::string_view method = ex_.method();
    if (method == "GET") return do_GET();
    if (method == "POST") return do_POST();
    if (method == "OPTIONS") return do_OPTIONS();
    ex_.send_server_error(501, "Unsupported method (" + std::string(method) + ")");
}

void RazoreziHandler::send_json(const boost::json::value& data, unsigned status) {
    const std::string body = write_json(data);
    ex_.write_head(status, {{"Content-Type", "application/json"},
                            {"Content-Length", std::to_string(body.size())}});
    ex_.write(body);
}

void RazoreziHandler::send_bytes(std::string_view data, std::string_view mime, unsigned status) {
    ex_.write_head(status, {{"Content-Type", std::string(mime)},
                            {"Content-Length", std::to_string(data.size())},
                            {"Cache-Control", "no-store"}});
    ex_.write(data);
}

void RazoreziHandler::send_error_json(unsigned status, std::string_view msg) {
    send_json(boost::json::object{{"error", msg}}, status);
}

void RazoreziHandler::do_GET() {
    target_ = split_target(ex_.target());
    const std::string path = strip_trailing_slashes(target_.path);
    if (const auto* route = find_exact(GET_EXACT, path)) return (this->*route->endpoint)();
    for (const auto& route : GET_PREFIX) {
        if (path.starts_with(route.prefix)) return (this->*route.endpoint)(std::string_view(path).substr(route.prefix.size()));
    }
    if (const auto* route = find_exact(GET_AFTER_PREFIX, path)) return (this->*route->endpoint)();
    send_error_json(404, "Not found");
}

void RazoreziHandler::do_POST() {
    target_ = split_target(ex_.target());
    const auto* route = find_exact(POST_ROUTES, target_.path);
    if (route == nullptr) return send_error_json(404, "Not found");
    if (!_same_site_only()) return;
    (this->*route->endpoint)();
}

// Says which methods the server takes, and invites no other web site: a
// browser's pre-flight request from another origin finds no
// Access-Control-Allow-* header here and so sends nothing after it.
void RazoreziHandler::do_OPTIONS() { ex_.write_head(200, {{"Allow", "GET, POST, OPTIONS"}}); }

void RazoreziHandler::_serve_meta() {
    boost::json::object record;
    for (const auto& [key, value] : get_web_meta()) record[key] = value;
    send_json(record);
}

}  // namespace razorezi
