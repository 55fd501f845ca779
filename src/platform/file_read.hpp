#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/native_file.hpp"

namespace razorezi::platform {

// Reads up to `size` bytes of `file` at `offset` into `dest`, fewer only
// where the file ends. Where the file's position is afterwards is not to be
// relied on (Windows moves it, POSIX systems do not). Throws
// std::system_error when the system fails the read.
std::size_t read_at(NativeFile file, char* dest, std::size_t size, std::uint64_t offset);

// Reads up to `size` bytes from where `file` stands and moves past them;
// 0 at its end. Throws std::system_error when the system fails the read.
std::size_t read_next(NativeFile file, char* dest, std::size_t size);

// Tells the system that `file` will be read from start to end, so that it
// reads ahead. A hint: it may do nothing.
void advise_sequential(NativeFile file) noexcept;

}  // namespace razorezi::platform
