#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/native_file.hpp"

namespace razorezi::platform {

// Writes all `size` bytes of `data` into `file` at `offset`. Where the
// file's position is afterwards is not to be relied on (Windows moves it,
// POSIX systems do not). Throws std::system_error when the system fails it.
void write_at(NativeFile file, const char* data, std::size_t size, std::uint64_t offset);

}  // namespace razorezi::platform
