/*
 * Loops over getrandom until the buffer is full, since one call may give fewer bytes than asked or
 * be interrupted by a signal.
 */
#include "platform/random_bytes.hpp"

#include <sys/random.h>

#include <cerrno>

namespace razorezi::platform {

int random_bytes(void* dest, std::size_t size) {
    auto* out = static_cast<unsigned char*>(dest);
    while (size > 0) {
        const ssize_t got = ::getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return 0;
}

}  // namespace razorezi::platform
