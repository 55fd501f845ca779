#pragma once

#include <cstdint>

#include "platform/native_file.hpp"

namespace razorezi::platform {

// The bytes this process may still write on the volume that holds the open
// file or folder `file` (space kept back for the system's own use left
// out). Returns 0 or an errno value.
int available_bytes(NativeFile file, std::uint64_t& bytes);

}  // namespace razorezi::platform
