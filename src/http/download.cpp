/*
 * Answers a download request for one file of the share, whole or as one byte range. The decoded
 * path is opened first, so the size, the range decision and the bytes sent all belong to that one
 * open file. The reply carries a FileRange over the descriptor, and no file content is read here.
 */
#include <memory>
#include <string>

#include "http/byte_range.hpp"
#include "http/content_disposition.hpp"
#include "http/razorezi_handler.hpp"
#include "share/media_types.hpp"

namespace razorezi {

namespace {

// Accepts either separator: "a\b/c.txt" gives "c.txt". A path without one is returned as it is,
// and a path ending in one gives an empty name.
std::string_view final_name(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

Response RazoreziHandler::_serve_download(std::string_view rest) {
    const std::string requested = percent_decode(rest);
    auto file = share_.open_file(requested);
    if (!file) return send_fs_error(ShareUse::download, file.error());
    const std::uint64_t size = file->status.size;
    const std::string type(media_type(final_name(requested)));
    const RangeDecision range = decide_range(request_.header("Range"), size);
    if (range.kind == RangeDecision::Kind::unsatisfiable) return server_error(416, "Requested range not satisfiable");

    // Moved out of `file` so that the reply body owns the descriptor after this function has
    // returned.
    auto fd = std::make_shared<const platform::UniqueFile>(std::move(file->fd));
    Response response;
    if (range.kind == RangeDecision::Kind::partial) {
        // Both ends are inclusive, hence the + 1: first 0 and last 99 of a 1000-byte file give 100
        // bytes and "bytes 0-99/1000".
        const std::uint64_t count = range.last - range.first + 1;
        response.status = 206;
        response.headers = {{"Content-Type", type},
                            {"Content-Length", std::to_string(count)},
                            {"Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                  std::to_string(range.last) + "/" + std::to_string(size)},
                            {"Accept-Ranges", "bytes"}};
        response.body = FileRange{std::move(fd), range.first, count, nullptr};
        return response;
    }
    response.headers = {{"Content-Type", type},
                        {"Content-Length", std::to_string(size)},
                        {"Content-Disposition", attachment_disposition(requested)},
                        {"Accept-Ranges", "bytes"}};
    response.body = FileRange{std::move(fd), 0, size, nullptr};
    return response;
}

}  // namespace razorezi
