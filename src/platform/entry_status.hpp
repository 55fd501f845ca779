#pragma once

#include <cstdint>

#include "platform/native_file.hpp"

namespace razorezi::platform {

// What an entry of a folder is, as far as the share cares.
enum class EntryKind { folder, file, link, other };

// Which file this is, whatever name reaches it: the device and inode on
// POSIX systems, the volume serial number and 128-bit file id on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What the system tells of one entry: a link's own status when it was not
// followed. `size` is 0 for a folder.
struct EntryStatus {
    EntryKind kind = EntryKind::other;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;  // last write, nanoseconds since 1970 (UTC)
    FileIdentity identity;

    bool is_folder() const { return kind == EntryKind::folder; }
    bool is_file() const { return kind == EntryKind::file; }
    bool is_link() const { return kind == EntryKind::link; }
    // Whole seconds (rounded down) and the nanoseconds past them.
    std::int64_t modified_whole_seconds() const {
        const std::int64_t whole = modified_ns / 1'000'000'000;
        return modified_ns % 1'000'000'000 < 0 ? whole - 1 : whole;
    }
    // Seconds as a fraction, summed as the system's own tools sum them.
    double modified_seconds() const {
        const std::int64_t whole = modified_whole_seconds();
        return static_cast<double>(whole) + static_cast<double>(modified_ns - whole * 1'000'000'000) * 1e-9;
    }
};

// The status of an open file or folder (a link's own when the handle was
// opened without following it). Returns 0 or an errno value.
int status_of(NativeFile file, EntryStatus& status);

}  // namespace razorezi::platform
