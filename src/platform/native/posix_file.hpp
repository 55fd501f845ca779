#pragma once

#include <unistd.h>

namespace razorezi::platform {

using NativeFile = int;
inline constexpr NativeFile NO_FILE = -1;

// Whether `file` names an open file (any negative value is none).
inline bool is_open(NativeFile file) { return file >= 0; }

// Closes a file or directory the system handed out. Inline, so that code
// built apart from the core (the launcher plugin) needs nothing more.
inline void close_file(NativeFile file) noexcept { ::close(file); }

}  // namespace razorezi::platform
