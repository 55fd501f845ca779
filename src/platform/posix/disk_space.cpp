/*
 * Reports the bytes a program without root rights may still use on the file's volume: 1000 blocks
 * of 4096 give 4096000.
 */
#include "platform/disk_space.hpp"

#include <sys/statvfs.h>

#include <cerrno>

namespace razorezi::platform {

int available_bytes(NativeFile file, std::uint64_t& bytes) {
    struct statvfs volume {};
    if (::fstatvfs(file, &volume) != 0) return errno;
    bytes = static_cast<std::uint64_t>(volume.f_bavail) * static_cast<std::uint64_t>(volume.f_frsize);
    return 0;
}

}  // namespace razorezi::platform
