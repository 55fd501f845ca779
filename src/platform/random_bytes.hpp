#pragma once

#include <cstddef>

namespace razorezi::platform {

// Fills `size` bytes at `dest` from the system's cryptographic random
// source, for names a client must not be able to guess. Returns 0 or an
// errno value.
int random_bytes(void* dest, std::size_t size);

}  // namespace razorezi::platform
