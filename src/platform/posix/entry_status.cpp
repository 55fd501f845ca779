/*
 * Turns what stat reports into an EntryStatus; a link shows up as one only if the caller's stat
 * did not follow it. status_of does this for an open file and leaves status alone on failure.
 */
#include "platform/entry_status.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/stat_status.hpp"

namespace razorezi::platform {

EntryStatus status_from_stat(const struct stat& st) {
    EntryStatus status;
    if (S_ISDIR(st.st_mode)) status.kind = EntryKind::folder;
    else if (S_ISREG(st.st_mode)) status.kind = EntryKind::file;
    else if (S_ISLNK(st.st_mode)) status.kind = EntryKind::link;
    // A folder's st_size measures its own listing, not its contents, so it counts as 0.
    status.size = status.is_folder() ? 0 : static_cast<std::uint64_t>(st.st_size);
    status.modified_ns = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    status.identity = FileIdentity{static_cast<std::uint64_t>(st.st_dev), 0, static_cast<std::uint64_t>(st.st_ino)};
    return status;
}

int status_of(NativeFile file, EntryStatus& status) {
    struct stat st {};
    if (::fstat(file, &st) != 0) return errno;
    status = status_from_stat(st);
    return 0;
}

}  // namespace razorezi::platform
