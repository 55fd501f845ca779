#pragma once

namespace razorezi::platform {

using NativeFile = int;
inline constexpr NativeFile NO_FILE = -1;

}  // namespace razorezi::platform
