#include "endpoints/endpoints.hpp"
#include "endpoints/request_parts.hpp"
#include "endpoints/fs_replies.hpp"
#include "endpoints/run_in_turn.hpp"
#include "images/qr_code.hpp"
#include "images/thumbnailer.hpp"
#include "images/vips_runtime.hpp"

namespace razorezi {

namespace {

Response thumbnail_failed() { return error_json(415, "Thumbnail failed"); }

Response made_thumbnail(Thumbnailer& thumbnailer, platform::NativeFile fd, std::string_view name) {
    try {
        return bytes_reply(generate_thumbnail(thumbnailer, fd, name), "image/jpeg");
    } catch (const std::exception&) {
        return thumbnail_failed();
    }
}

}  // namespace

// A thumbnail made before (or a failure met before) is answered on the
// loop at once; a decode waits its turn among the client's pictures.
boost::asio::awaitable<Response> serve_thumbnail(const Request& request, BodyStream&, const EndpointServices& services) {
    const std::string requested = percent_decode(request.route_rest);
    const auto file = services.share->open_file(requested);
    if (!file) {
        if (!names_nothing(file.error())) report_thumbnail_failure(final_name(requested), describe(file.error()));
        co_return fs_error_reply(ShareUse::thumbnail, file.error());
    }
    try {
        if (auto made = services.thumbnailer.made_before(file->fd.get(), THUMBNAIL_SIDE))
            co_return bytes_reply(std::move(*made), "image/jpeg");
    } catch (const RememberedFailure&) {
        co_return thumbnail_failed();
    }
    const std::string name(final_name(requested));
    co_return co_await run_in_turn(services.pictures, request.client,
                                   [&] { return made_thumbnail(services.thumbnailer, file->fd.get(), name); });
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
