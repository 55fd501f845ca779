/*
 * Serves one file of the share, whole or as a single byte range. The file is opened first, and
 * size, range and body all relate to that open descriptor. The response then owns the descriptor
 * and reads from it after this function has returned.
 */
#include <memory>
#include <string>

#include "protocol/byte_range.hpp"
#include "protocol/content_disposition.hpp"
#include "endpoints/endpoints.hpp"
#include "endpoints/request_parts.hpp"
#include "endpoints/fs_replies.hpp"
#include "share/media_types.hpp"

namespace razorezi {

Response serve_download(const Request& request, const EndpointServices& services) {
    // Decoding undoes the escapes of a link such as the one download_url builds: "a%20b" is opened
    // as "a b".
    const std::string requested = percent_decode(request.route_rest);
    auto file = services.share->open_file(requested);
    if (!file) return fs_error_reply(ShareUse::download, file.error());
    // Taken from the opened file rather than by a second look at the path, which might by then
    // name another file.
    const std::uint64_t size = file->status.size;
    const std::string type(media_type(final_name(requested)));
    const RangeDecision range = decide_range(request.header("Range"), size);
    if (range.kind == RangeDecision::Kind::unsatisfiable) return server_error(416, "Requested range not satisfiable");

    auto fd = std::make_shared<const platform::UniqueFile>(std::move(file->fd));
    if (range.kind == RangeDecision::Kind::partial) {
        // Both ends are included, hence the + 1: the first 100 bytes of a 1000-byte file are 0 to
        // 99, a count of 100, sent as "bytes 0-99/1000".
        const std::uint64_t count = range.last - range.first + 1;
        return sized_reply(206, type, FileRange{std::move(fd), range.first, count, nullptr},
                           {{"Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                  std::to_string(range.last) + "/" + std::to_string(size)},
                            {"Content-Disposition", attachment_disposition(requested)},
                            {"Accept-Ranges", "bytes"}});
    }
    // Accept-Ranges goes out with whole replies too, so a client knows it can resume a broken
    // download with a range.
    return sized_reply(200, type, FileRange{std::move(fd), 0, size, nullptr},
                       {{"Content-Disposition", attachment_disposition(requested)}, {"Accept-Ranges", "bytes"}});
}

}  // namespace razorezi
