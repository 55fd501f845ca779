/*
 * Fills a FileStatus from an open handle with one information query plus a check of the handle's
 * type, and throws std::system_error if the query fails. Sizes, times and file ids arrive as
 * 32-bit halves and are joined here.
 */
#include "platform/file_status.hpp"

#include <windows.h>

#include <system_error>

namespace razorezi::platform {

namespace {

// FILETIME counts 100 ns steps since 1601-01-01 UTC.
constexpr std::int64_t TICKS_1601_TO_1970 = 116'444'736'000'000'000;

std::int64_t unix_nanoseconds(FILETIME time) {
    const auto ticks = static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
    // One second after the 1970 epoch is 10,000,000 ticks past the constant, which gives
    // 1,000,000,000 ns.
    return (ticks - TICKS_1601_TO_1970) * 100;
}

}  // namespace

FileStatus file_status(NativeFile file) {
    const auto handle = static_cast<HANDLE>(file);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "stat");
    FileStatus status;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // Folders are tested first because their handles count as disk files too. Anything that is
        // neither keeps the default kind.
        status.kind = FileKind::folder;
    } else if (::GetFileType(handle) == FILE_TYPE_DISK) {
        status.kind = FileKind::regular;
    }
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4,294,967,301.
    status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    status.mtime_ns = unix_nanoseconds(info.ftLastWriteTime);
    status.volume = info.dwVolumeSerialNumber;
    status.file_id = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return status;
}

}  // namespace razorezi::platform
