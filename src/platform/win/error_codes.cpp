/*
 * Maps Windows error codes and NTSTATUS values onto errno values, so that callers deal with one
 * set. errno_of_status picks out a few statuses itself and sends the rest through
 * RtlNtStatusToDosError to errno_of; last_errno and opened start from the thread's last error
 * instead.
 */
#include "platform/win/error_codes.hpp"

#include <winternl.h>

#include <cerrno>

namespace razorezi::platform {

int errno_of(DWORD error) {
    switch (error) {
        case ERROR_SUCCESS: return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        // A file waiting to be deleted can no longer be opened, so it counts as already gone.
        case ERROR_DELETE_PENDING: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY: return EBUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW: return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_PARAMETER: return EINVAL;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_CANT_RESOLVE_FILENAME:
        case 681: return ELOOP;  // ERROR_STOPPED_ON_SYMLINK
        case ERROR_NOT_A_REPARSE_POINT: return EINVAL;
        // An unlisted code still reports a failure, since 0 would read as success.
        default: return EIO;
    }
}

int errno_of_status(LONG status) {
    // Kinds RtlNtStatusToDosError folds into wider codes.
    switch (static_cast<ULONG>(status)) {
        // Without this case the status would become ERROR_ACCESS_DENIED, and so EACCES.
        case 0xC00000BAUL: return EISDIR;   // STATUS_FILE_IS_A_DIRECTORY
        case 0xC0000103UL: return ENOTDIR;  // STATUS_NOT_A_DIRECTORY
        case 0xC0000056UL: return ENOENT;   // STATUS_DELETE_PENDING
        case 0xC0000106UL: return ENAMETOOLONG;  // STATUS_NAME_TOO_LONG
        default: return errno_of(::RtlNtStatusToDosError(status));
    }
}

// Call it straight after the failed call: another Windows call may overwrite the thread's last
// error.
int last_errno() { return errno_of(::GetLastError()); }

// On success `out` owns the handle and closes any file it held before; on failure it keeps what it
// had. The failure value tested is INVALID_HANDLE_VALUE, as CreateFileW returns it, not null.
int opened(HANDLE handle, UniqueFile& out) {
    if (handle == INVALID_HANDLE_VALUE) return last_errno();
    out.reset(handle);
    return 0;
}

}  // namespace razorezi::platform
