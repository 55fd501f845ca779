#pragma once

#include <cstdint>

#include "platform/native_file.hpp"

namespace razorezi::platform {

enum class FileKind { regular, folder, other };

// What the system tells of an open file.
struct FileStatus {
    FileKind kind = FileKind::other;
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;   // last written, in nanoseconds since 1970-01-01 UTC
    std::uint64_t volume = 0;    // the file system holding it (device, volume serial number)
    std::uint64_t file_id = 0;   // the file within that file system (inode, file index)
};

// Throws std::system_error when the system cannot tell.
FileStatus file_status(NativeFile file);

}  // namespace razorezi::platform
