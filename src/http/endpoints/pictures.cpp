/*
 * Answers two requests with pictures built in memory, a JPEG thumbnail of a shared file and a PNG
 * QR code of the LAN address, and turns an exception from either generator into an error reply.
 */
#include "http/endpoints/endpoints.hpp"
#include "http/endpoints/request_parts.hpp"
#include "http/fs_replies.hpp"
#include "images/qr_code.hpp"
#include "images/thumbnailer.hpp"
#include "images/vips_runtime.hpp"

namespace razorezi {

Response serve_thumbnail(const Request& request, const EndpointServices& services) {
    const std::string requested = percent_decode(request.route_rest);
    const auto file = services.share->open_file(requested);
    if (!file) {
        // A path that names nothing gets its reply without a report; other failures to open are
        // reported as well.
        if (!names_nothing(file.error())) report_thumbnail_failure(final_name(requested), describe(file.error()));
        return fs_error_reply(ShareUse::thumbnail, file.error());
    }
    std::string jpeg;
    try {
        jpeg = generate_thumbnail(services.thumbnailer, file->fd.get(), final_name(requested));
    } catch (const std::exception&) {
        // The exception's text is dropped here, whereas serve_qr passes its own on through
        // failure_text.
        return error_json(415, "Thumbnail failed");
    }
    return bytes_reply(std::move(jpeg), "image/jpeg");
}

Response serve_qr(const Request&, const EndpointServices& services) {
    std::string png;
    try {
        png = generate_qr_png(services.site.shown->now()->lan_url);
    } catch (const std::exception& error) {
        return error_json(500, failure_text(error));
    }
    return bytes_reply(std::move(png), "image/png");
}

}  // namespace razorezi
