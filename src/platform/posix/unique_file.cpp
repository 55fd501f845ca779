/*
 * Closes a descriptor and drops the result of close.
 */
#include "platform/unique_file.hpp"

#include <unistd.h>

namespace razorezi::platform {

void close_file(NativeFile file) noexcept { ::close(file); }

}  // namespace razorezi::platform
