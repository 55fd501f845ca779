/*
 * Closes a Windows handle and drops the result of CloseHandle.
 */
#include "platform/native_file.hpp"

#include <windows.h>

namespace razorezi::platform {

void close_file(NativeFile file) noexcept { ::CloseHandle(static_cast<HANDLE>(file)); }

}  // namespace razorezi::platform
