#pragma once

namespace razorezi::platform {

using NativeFile = int;
inline constexpr NativeFile NO_FILE = -1;

// Whether `file` names an open file (any negative value is none).
inline bool is_open(NativeFile file) { return file >= 0; }

}  // namespace razorezi::platform
