#pragma once

#include <windows.h>

namespace razorezi::platform {

// The errno value that stands for a Windows error code or NTSTATUS, so that
// the layers above see one vocabulary on every system.
int errno_of(DWORD error);
int errno_of_status(LONG status);

// errno_of(GetLastError()).
int last_errno();

}  // namespace razorezi::platform
