#include "assets/file_bytes.hpp"
#include "assets/logo.hpp"
#include "endpoints/endpoints.hpp"
#include "endpoints/page_html.hpp"

namespace razorezi {

namespace {

constexpr std::string_view LOGO_URI = "/logo.png";

// The page may be framed by itself only: another site framing it could
// trick a visitor into clicking its delete or upload buttons.
constexpr std::string_view PAGE_POLICY = "frame-ancestors 'self'";

}  // namespace

Response serve_page(const Request&, const EndpointServices& services) {
    const auto shown = services.site.shown->now();
    std::string page = build_html(shown->lan_url, shown->ws_url, LOGO_URI, access_mode_name(services.site.access));
    return sized_reply(200, "text/html; charset=utf-8", std::move(page),
                       {{"Content-Security-Policy", std::string(PAGE_POLICY)}});
}

Response serve_manifest(const Request&, const EndpointServices&) { return json_reply(web_manifest()); }

Response serve_service_worker(const Request&, const EndpointServices&) {
    return bytes_reply(service_worker_js(), "application/javascript");
}

Response serve_logo(const Request&, const EndpointServices&) {
    std::string logo = logo_image_png();
    if (logo.empty()) return error_json(404, "Logo not found");
    return bytes_reply(std::move(logo), "image/png");
}

Response serve_favicon(const Request& request, const EndpointServices& services) {
    if (auto icon = read_file_if_exists(icon_file_path())) return bytes_reply(std::move(*icon), "image/x-icon");
    return serve_logo(request, services);
}

}  // namespace razorezi
