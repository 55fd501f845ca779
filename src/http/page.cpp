#include "app/config.hpp"
#include "http/page_html.hpp"
#include "http/razorezi_handler.hpp"
#include "store/file_bytes.hpp"
#include "store/images.hpp"
#include "store/logo.hpp"
#include "store/vips_runtime.hpp"

namespace razorezi {

namespace {

constexpr std::string_view LOGO_URI = "/logo.png";

std::string final_name(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

void RazoreziHandler::_serve_index() {
    const std::string page = build_html(lan_url(), ws_url(), LOGO_URI);
    ex_.write_head(200, {{"Content-Type", "text/html; charset=utf-8"}, {"Content-Length", std::to_string(page.size())}});
    ex_.write(page);
}

void RazoreziHandler::_serve_manifest() { send_json(web_manifest()); }

void RazoreziHandler::_serve_sw() { send_bytes(service_worker_js(), "application/javascript"); }

void RazoreziHandler::_serve_logo() {
    const std::string logo = logo_image_png();
    if (logo.empty()) return send_error_json(404, "Logo not found");
    send_bytes(logo, "image/png");
}

void RazoreziHandler::_serve_favicon() {
    if (const auto icon = read_file_if_exists(icon_file_path())) return send_bytes(*icon, "image/x-icon");
    _serve_logo();
}

void RazoreziHandler::_serve_qr() {
    std::string png;
    try {
        png = generate_qr_png(lan_url());
    } catch (const std::exception& error) {
        return send_error_json(500, failure_text(error));
    }
    send_bytes(png, "image/png");
}

void RazoreziHandler::_serve_thumb(std::string_view rest) {
    const std::string requested = percent_decode(rest);
    const auto file = share_.open_file(requested);
    if (!file) {
        if (!names_nothing(file.error())) report_thumbnail_failure(final_name(requested), describe(file.error()));
        return send_fs_error(ShareUse::thumbnail, file.error());
    }
    std::string jpeg;
    try {
        jpeg = generate_thumbnail(file->fd.get(), final_name(requested));
    } catch (const std::exception&) {
        return send_error_json(415, "Thumbnail failed");
    }
    send_bytes(jpeg, "image/jpeg");
}

}  // namespace razorezi
