/*
 * Answers the requests for the web page and what belongs to it: manifest, service worker, logo,
 * icon, QR code and thumbnails. Each handler builds its whole body in memory and returns it as a
 * Response. Exceptions caught from the QR and thumbnail generators become JSON error replies.
 */
#include "http/page_html.hpp"
#include "http/razorezi_handler.hpp"
#include "assets/file_bytes.hpp"
#include "images/qr_code.hpp"
#include "assets/logo.hpp"
#include "images/thumbnailer.hpp"
#include "images/vips_runtime.hpp"

namespace razorezi {

namespace {

constexpr std::string_view LOGO_URI = "/logo.png";

// Accepts both kinds of slash: "a/b\c.jpg" gives "c.jpg", and a path ending in a separator gives
// "".
std::string final_name(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

Response RazoreziHandler::_serve_index() {
    std::string page = build_html(services_.site.lan_url, services_.site.ws_url, LOGO_URI);
    Response response;
    // The size has to be read before the page is moved into the body below.
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Content-Length", std::to_string(page.size())}};
    response.body = std::move(page);
    return response;
}

Response RazoreziHandler::_serve_manifest() { return send_json(web_manifest()); }

Response RazoreziHandler::_serve_sw() { return send_bytes(service_worker_js(), "application/javascript"); }

Response RazoreziHandler::_serve_logo() {
    std::string logo = logo_image_png();
    if (logo.empty()) return send_error_json(404, "Logo not found");
    return send_bytes(std::move(logo), "image/png");
}

// Without an icon file the logo stands in, including its 404 when that is empty too.
Response RazoreziHandler::_serve_favicon() {
    if (auto icon = read_file_if_exists(icon_file_path())) return send_bytes(std::move(*icon), "image/x-icon");
    return _serve_logo();
}

Response RazoreziHandler::_serve_qr() {
    std::string png;
    try {
        png = generate_qr_png(services_.site.lan_url);
    } catch (const std::exception& error) {
        return send_error_json(500, failure_text(error));
    }
    return send_bytes(std::move(png), "image/png");
}

Response RazoreziHandler::_serve_thumb(std::string_view rest) {
    const std::string requested = percent_decode(rest);
    const auto file = share_.open_file(requested);
    if (!file) {
        // Errors that names_nothing accepts are answered without being reported.
        if (!names_nothing(file.error())) report_thumbnail_failure(final_name(requested), describe(file.error()));
        return send_fs_error(ShareUse::thumbnail, file.error());
    }
    std::string jpeg;
    try {
        // `file` keeps owning the descriptor, so it must outlive this call.
        jpeg = generate_thumbnail(services_.thumbnailer, file->fd.get(), final_name(requested));
    } catch (const std::exception&) {
        return send_error_json(415, "Thumbnail failed");
    }
    return send_bytes(std::move(jpeg), "image/jpeg");
}

}  // namespace razorezi
