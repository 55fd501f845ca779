/*
 * Writes a whole buffer at a given offset, in steps of at most 1 GiB, and throws std::system_error
 * with the Windows error code when a step fails. Steps already done stay in the file.
 */
#include "platform/file_write.hpp"

#include <windows.h>

#include <algorithm>
#include <system_error>

namespace razorezi::platform {

void write_at(NativeFile file, const char* data, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        // Recomputed from `done` each round, so a partial write carries on right after its last
        // byte.
        const std::uint64_t at = offset + done;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        const auto step = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(static_cast<HANDLE>(file), data + done, step, &put, &position))
            throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "write");
        done += put;
    }
}

}  // namespace razorezi::platform
