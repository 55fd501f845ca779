#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/native_file.hpp"

namespace razorezi::platform {

// Reads up to `size` bytes of `file` at `offset` into `dest`, fewer only
// where the file ends; leaves the file's position alone. Throws
// std::system_error when the system fails the read.
std::size_t read_at(NativeFile file, char* dest, std::size_t size, std::uint64_t offset);

}  // namespace razorezi::platform
