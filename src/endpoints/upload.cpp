#include "endpoints/endpoints.hpp"

#include <chrono>
#include <exception>
#include <optional>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "endpoints/request_parts.hpp"
#include "endpoints/fs_replies.hpp"
#include "net/memory_budgets.hpp"
#include "protocol/busy_replies.hpp"
#include "protocol/multipart_reader.hpp"
#include "uploads/upload_store.hpp"
#include "notify/refresh_events.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace {

constexpr std::size_t BODY_CHUNK = 256 * 1024;

// How long one part head may take from its delimiter to its blank line. A
// browser sends a head in the packet that carries its delimiter; a client
// that sends one a byte at a time, each in time for the connection's
// progress deadline, still ends here.
constexpr auto PART_HEAD_DEADLINE = std::chrono::seconds(10);

// Holds the reader's head bytes in the bodies budget while the head is
// unfinished, and times each head from its start.
class HeadWatch {
public:
    HeadWatch(ByteBudget& bodies, const std::string& client) : claim_(bodies, client) {}

    std::optional<Response> check(const MultipartReader& reader) {
        const auto now = std::chrono::steady_clock::now();
        if (reader.heads_begun() != heads_) {
            heads_ = reader.heads_begun();
            started_ = now;
        }
        if (!claim_.resize(reader.head_bytes_held())) return busy_refusal();
        if (reader.head_bytes_held() > 0 && now - started_ > PART_HEAD_DEADLINE)
            return error_json(408, "A part head took too long");
        return std::nullopt;
    }

private:
    ByteBudget::Claim claim_;
    std::size_t heads_ = 0;
    std::chrono::steady_clock::time_point started_;
};

// Streams the body through the multipart reader into the store, reading
// straight into the reader's buffer. Receiving, parsing and writing run on
// the connection's loop: handing chunks to a worker cost more in thread
// switches than it gained in overlap (measured: bench/upload.sh). Gives the
// refusal when a part head outruns its budget or deadline.
boost::asio::awaitable<std::optional<Response>> receive_parts(BodyStream& body, const std::string& boundary,
                                                              UploadStore& store, HeadWatch& heads) {
    MultipartReader reader(boundary, store);
    while (const std::size_t got = co_await body.read_some(reader.room(BODY_CHUNK), BODY_CHUNK)) {
        reader.take(got);
        if (auto refused = heads.check(reader)) co_return refused;
    }
    reader.finish();
    co_return std::nullopt;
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

    // A drop box stores every upload from its top: where an upload lands
    // must not tell its sender which folders exist.
    std::string dir;
    if (services.site.access != AccessMode::dropbox) dir = first_value(query_of(request), "dir").value_or("");
    UploadStore store(*services.share, upload_folder(*services.share, dir));
    std::optional<Response> failed;
    HeadWatch heads(services.memory.bodies, request.client);
    std::optional<Response> refused;
    try {
        refused = co_await receive_parts(body, *boundary, store, heads);
        if (!store.saved().empty()) services.refresh.announce_refresh(REFRESH_UPLOAD);
    } catch (const FsFailure& failure) {
        log_line(LogStream::diagnostics, "upload from " + request.peer + " failed: " + failure.what());
        failed = fs_error_reply(ShareUse::upload, failure.error);
    } catch (const std::exception& error) {
        log_line(LogStream::diagnostics, "upload from " + request.peer + " failed: " + error.what());
        failed = error_json(500, error.what());
    }
    // The parts stored before a refused head stay, as after a client that left.
    if (refused) store.abandon_part();
    if (refused && !failed) co_return std::move(*refused);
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
