/*
 * Reads byte ranges from a descriptor or from memory, returning fewer bytes when the range runs
 * past the end, which read_exact turns into an exception.
 */
#include "store/byte_source.hpp"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace razorezi {

std::string FdByteSource::read(std::uint64_t offset, std::size_t length) const {
    if (offset >= size_) return {};
    // The check above keeps this unsigned subtraction from wrapping; with size_ 100, offset 90 and
    // length 20 it yields 10 bytes.
    std::string bytes(std::min<std::uint64_t>(length, size_ - offset), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::system_error(errno, std::generic_category(), "read");
        // The file ended before size_, so the result is cut to what was read.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

std::string MemoryByteSource::read(std::uint64_t offset, std::size_t length) const {
    if (offset >= bytes_.size()) return {};
    return std::string(bytes_.substr(static_cast<std::size_t>(offset), length));
}

std::string read_exact(const ByteSource& source, std::uint64_t offset, std::size_t length) {
    std::string bytes = source.read(offset, length);
    if (bytes.size() < length) throw std::runtime_error("truncated image header");
    return bytes;
}

}  // namespace razorezi
