#pragma once

namespace razorezi::platform {

using NativeFile = void*;  // HANDLE
inline const NativeFile NO_FILE = reinterpret_cast<void*>(-1);  // INVALID_HANDLE_VALUE

// Whether `file` names an open handle (some calls fail with a null one).
inline bool is_open(NativeFile file) { return file != NO_FILE && file != nullptr; }

// Closes a file or directory the system handed out.
void close_file(NativeFile file) noexcept;

}  // namespace razorezi::platform
