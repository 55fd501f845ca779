#pragma once

#include <cstddef>

namespace razorezi::platform {

// Settings every run needs before anything else starts: a peer that goes
// while a reply is written must not end the process, and the allocator
// hands memory back after a burst (set before any thread allocates).
void prepare_process();

// Raises the limit on open descriptors as far as the system allows; gives
// the number of files and sockets the process may now hold open.
std::size_t raise_descriptor_limit();

// Hands memory the program has freed back to the system, so that the
// resident size falls back after a burst of requests.
void return_free_memory();

}  // namespace razorezi::platform
