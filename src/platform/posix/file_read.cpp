/*
 * Reads from an open file, repeating calls a signal interrupts and throwing on other errors.
 * read_at goes on until dest is full or the file ends, so a short count means the end. read_next
 * returns after one successful read, which may bring fewer bytes than asked; 0 for a nonzero size
 * means the end.
 */
#include "platform/file_read.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace razorezi::platform {

std::size_t read_at(NativeFile file, char* dest, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(file, dest + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::system_error(errno, std::generic_category(), "read");
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t read_next(NativeFile file, char* dest, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(file, dest, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "read");
    }
}

void advise_sequential(NativeFile file) noexcept { ::posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL); }

}  // namespace razorezi::platform
