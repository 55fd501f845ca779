#include "platform/process.hpp"

namespace razorezi::platform {

// Windows sends no signal for a closed peer: a failed send is an error code.
void prepare_process() {}

// Sockets and file handles are kernel handles with no small per-process
// table; the figure keeps the server's room-making at the same scale.
std::size_t raise_descriptor_limit() { return std::size_t{1} << 16; }

}  // namespace razorezi::platform
