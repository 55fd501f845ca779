#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "http/byte_range.hpp"
#include "http/content_disposition.hpp"
#include "http/razorezi_handler.hpp"
#include "store/media_types.hpp"
#include "store/safe_path.hpp"
#include "store/unique_fd.hpp"

namespace razorezi {

namespace {

struct OpenFile {
    UniqueFd fd;
    std::uint64_t size = 0;
};

// Opens a share-relative path for sending: only a regular file inside the
// share (links followed) qualifies; anything else is nullopt.
std::optional<OpenFile> open_shared_file(const std::string& requested) {
    const auto location = safe_path(requested);
    if (!location) return std::nullopt;
    // O_NONBLOCK: a FIFO planted in the share must not stall the open.
    UniqueFd fd(::open(location->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return OpenFile{std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

std::string_view final_name(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

void RazoreziHandler::_serve_download(std::string_view rest) {
    const std::string requested = percent_decode(rest);
    auto file = open_shared_file(requested);
    if (!file) {
        send_error_json(403, "Access denied or file not found");
        return;
    }
    const std::string type(media_type(final_name(requested)));
    const RangeDecision range = decide_range(ex_.header("Range"), file->size);

    if (range.kind == RangeDecision::Kind::unsatisfiable) {
        ex_.send_server_error(416, "Requested range not satisfiable");
        return;
    }
    if (range.kind == RangeDecision::Kind::partial) {
        const std::uint64_t count = range.last - range.first + 1;
        ex_.write_head(206, {{"Content-Type", type},
                             {"Content-Length", std::to_string(count)},
                             {"Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                   std::to_string(range.last) + "/" + std::to_string(file->size)},
                             {"Accept-Ranges", "bytes"}});
        ex_.send_file(file->fd.get(), static_cast<off_t>(range.first), count);
        return;
    }
    ex_.write_head(200, {{"Content-Type", type},
                         {"Content-Length", std::to_string(file->size)},
                         {"Content-Disposition", attachment_disposition(requested)},
                         {"Accept-Ranges", "bytes"}});
    ex_.send_file(file->fd.get(), 0, file->size);
}

}  // namespace razorezi
