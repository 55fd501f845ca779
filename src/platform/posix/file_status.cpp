/*
 * Reads kind, size, modification time and identity of an open file in one fstat, and throws when
 * it fails. volume and file_id belong together, since inode numbers repeat across file systems.
 */
#include "platform/file_status.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace razorezi::platform {

FileStatus file_status(NativeFile file) {
    struct stat info {};
    if (::fstat(file, &info) != 0) throw std::system_error(errno, std::generic_category(), "stat");
    FileStatus status;
    status.kind = S_ISREG(info.st_mode) ? FileKind::regular : S_ISDIR(info.st_mode) ? FileKind::folder : FileKind::other;
    status.size = static_cast<std::uint64_t>(info.st_size);
    // 2 s and 5 ns give 2000000005.
    status.mtime_ns = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
    status.volume = static_cast<std::uint64_t>(info.st_dev);
    status.file_id = static_cast<std::uint64_t>(info.st_ino);
    return status;
}

}  // namespace razorezi::platform
