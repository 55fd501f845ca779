#include "endpoints/endpoints.hpp"

#include <exception>
#include <optional>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "endpoints/request_parts.hpp"
#include "endpoints/fs_replies.hpp"
#include "protocol/multipart_reader.hpp"
#include "uploads/upload_store.hpp"
#include "notify/refresh_events.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace {

constexpr std::size_t BODY_CHUNK = 256 * 1024;

// Streams the body through the multipart reader into the store, reading
// straight into the reader's buffer. Receiving, parsing and writing run on
// the connection's loop: handing chunks to a worker cost more in thread
// switches than it gained in overlap (measured: bench/upload.sh).
boost::asio::awaitable<void> receive_parts(BodyStream& body, const std::string& boundary, UploadStore& store) {
    MultipartReader reader(boundary, store);
    while (const std::size_t got = co_await body.read_some(reader.room(BODY_CHUNK), BODY_CHUNK)) reader.take(got);
    reader.finish();
}

// Reads and drops what is left of the body, so the client sees the reply
// rather than a reset connection.
boost::asio::awaitable<void> drain_body(BodyStream& body) {
    std::vector<char> chunk(BODY_CHUNK);
    while (co_await body.read_some(chunk.data(), chunk.size()) > 0) {
    }
}

}  // namespace

boost::asio::awaitable<Response> serve_upload(const Request& request, BodyStream& body,
                                              const EndpointServices& services) {
    const std::string_view content_type = request.header("Content-Type").value_or("");
    if (content_type.find("multipart/form-data") == std::string_view::npos) {
        co_return error_json(400, "multipart required");
    }
    const auto boundary = multipart_boundary(content_type);
    if (!boundary) co_return error_json(400, "no boundary");

    const auto dir = first_value(query_of(request), "dir");
    UploadStore store(*services.share, upload_folder(*services.share, dir.value_or("")));
    std::optional<Response> failed;
    try {
        co_await receive_parts(body, *boundary, store);
        if (!store.saved().empty()) services.refresh.announce_refresh(REFRESH_UPLOAD);
    } catch (const FsFailure& failure) {
        log_line(LogStream::diagnostics, "upload from " + request.peer + " failed: " + failure.what());
        failed = fs_error_reply(ShareUse::upload, failure.error);
    } catch (const std::exception& error) {
        log_line(LogStream::diagnostics, "upload from " + request.peer + " failed: " + error.what());
        failed = error_json(500, error.what());
    }
    if (failed) {
        store.remove_unfinished_folders();
        co_await drain_body(body);
        co_return std::move(*failed);
    }
    boost::json::array saved;
    for (const auto& entry : store.saved()) saved.emplace_back(entry);
    co_return json_reply(boost::json::object{{"saved", std::move(saved)}});
}

}  // namespace razorezi
