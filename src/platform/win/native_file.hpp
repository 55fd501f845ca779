#pragma once

namespace razorezi::platform {

using NativeFile = void*;  // HANDLE
inline const NativeFile NO_FILE = reinterpret_cast<void*>(-1);  // INVALID_HANDLE_VALUE

}  // namespace razorezi::platform
