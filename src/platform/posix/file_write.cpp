/*
 * Writes all size bytes at offset or throws; a partial pwrite continues where it stopped, so 4 of
 * 10 bytes written at 100 leave 6 for 104.
 */
#include "platform/file_write.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace razorezi::platform {

void write_at(NativeFile file, const char* data, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(file, data + done, size - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) throw std::system_error(errno, std::generic_category(), "write");
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace razorezi::platform
