/*
 * Builds an EntryStatus from an open handle, so no path is looked up again. status_of gathers the
 * attributes and any reparse tag, lets kind_of choose the kind from them, then fills in size, time
 * and identity.
 */
#include "platform/entry_status.hpp"

#include <windows.h>

#include "platform/win/error_codes.hpp"
#include "platform/win/win_status.hpp"

namespace razorezi::platform {

namespace {

// 100 ns ticks from 1601 to 1970.
constexpr std::int64_t EPOCH_TICKS = 116'444'736'000'000'000;

}  // namespace

// One second past the 1970 epoch is 116444736010000000 ticks: the difference of 10,000,000 times
// 100 gives 1,000,000,000 ns.
std::int64_t unix_ns_of(std::int64_t file_time) { return (file_time - EPOCH_TICKS) * 100; }

bool is_link_tag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

// Links are tested before folders because a link to a directory carries the directory attribute
// too.
EntryKind kind_of(DWORD attributes, DWORD reparse_tag) {
    // Other reparse points (cloud placeholders, deduplicated files) are
    // what they contain, not links.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (reparse_tag == 0 || is_link_tag(reparse_tag)))
        return EntryKind::link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::folder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::other;
    return EntryKind::file;
}

int status_of(NativeFile file, EntryStatus& status) {
    const auto handle = static_cast<HANDLE>(file);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return last_errno();
    // Stays 0 when the tag cannot be read, and kind_of then takes the reparse point for a link.
    DWORD tag = 0;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag_info{};
        if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag_info, sizeof tag_info))
            tag = tag_info.ReparseTag;
    }
    // Reached only after the handle's information was read, so a failure leaves the caller's
    // status as it was.
    status = EntryStatus{};
    status.kind = kind_of(info.dwFileAttributes, tag);
    // A handle that is not on a disk, such as a pipe, overrules the kind its attributes gave.
    if (::GetFileType(handle) != FILE_TYPE_DISK) status.kind = EntryKind::other;
    // The size comes in two 32-bit halves: high 1 and low 5 make 4,294,967,301.
    status.size = status.is_folder() ? 0 : (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    status.modified_ns = unix_ns_of((std::int64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                    info.ftLastWriteTime.dwLowDateTime);
    // The file index is unique only within a volume, so the volume's serial number goes with it.
    status.identity = FileIdentity{info.dwVolumeSerialNumber, 0,
                                   (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    return 0;
}

}  // namespace razorezi::platform
