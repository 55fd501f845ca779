/*
 * Fills a buffer from the system's preferred random generator in steps of at most 1 MiB, which
 * keeps each length within ULONG; on EIO the buffer may be partly filled.
 */
#include "platform/random_bytes.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cerrno>

namespace razorezi::platform {

int random_bytes(void* dest, std::size_t size) {
    auto* out = static_cast<unsigned char*>(dest);
    while (size > 0) {
        const auto step = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 20));
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, out, step, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return EIO;
        out += step;
        size -= step;
    }
    return 0;
}

}  // namespace razorezi::platform
