/*
 * Reads from native handles, either at a given offset or at the current position, and throws
 * std::system_error with the Windows error code on failure. read_at loops until the buffer is full
 * or the file ends, while read_next makes a single call and may give less than was asked for.
 */
#include "platform/file_read.hpp"

#include <windows.h>

#include <algorithm>
#include <system_error>

namespace razorezi::platform {

// A result below `size` means the file ended: 100 bytes asked for at offset 950 of a 1000-byte
// file give 50. On a handle opened for synchronous I/O this also moves the position that read_next
// uses.
std::size_t read_at(NativeFile file, char* dest, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const std::uint64_t at = offset + done;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        const auto step = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(static_cast<HANDLE>(file), dest + done, step, &got, &position)) {
            const DWORD error = ::GetLastError();
            // With an explicit offset, reading at or past the end can fail with this code instead
            // of succeeding with 0 bytes, so both count as the end.
            if (error == ERROR_HANDLE_EOF) break;
            throw std::system_error(static_cast<int>(error), std::system_category(), "read");
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::size_t read_next(NativeFile file, char* dest, std::size_t size) {
    DWORD got = 0;
    const auto step = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (::ReadFile(static_cast<HANDLE>(file), dest, step, &got, nullptr)) return got;
    const DWORD error = ::GetLastError();
    // A pipe whose writer has closed its end reports a broken pipe; that is the normal end of its
    // data.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    throw std::system_error(static_cast<int>(error), std::system_category(), "read");
}

// Read-ahead is asked for when a file is opened (FILE_FLAG_SEQUENTIAL_SCAN);
// an open handle takes no such hint.
void advise_sequential(NativeFile) noexcept {}

}  // namespace razorezi::platform
