#pragma once

#include <windows.h>

#include "platform/unique_file.hpp"

namespace razorezi::platform {

// The errno value that stands for a Windows error code or NTSTATUS, so that
// the layers above see one vocabulary on every system.
int errno_of(DWORD error);
int errno_of_status(LONG status);

// errno_of(GetLastError()).
int last_errno();

// Hands a handle that CreateFileW or ReOpenFile gave to `out`: 0, or the
// errno value of the failure.
int opened(HANDLE handle, UniqueFile& out);

}  // namespace razorezi::platform
