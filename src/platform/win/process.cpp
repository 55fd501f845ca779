#include "platform/process.hpp"

#include <malloc.h>

namespace razorezi::platform {

// Windows sends no signal for a closed peer: a failed send is an error code.
void prepare_process() {}

// Sockets and file handles are kernel handles with no small per-process
// table; the figure keeps the server's room-making at the same scale.
std::size_t raise_descriptor_limit() { return std::size_t{1} << 16; }

// The Windows heap gives free pages back by itself; this only compacts it.
void return_free_memory() { _heapmin(); }

}  // namespace razorezi::platform
