#include "platform/c_descriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace razorezi::platform {

// A descriptor is already what the C library takes: a copy of it, closed
// on exec like every descriptor the program opens.
CDescriptor::CDescriptor(NativeFile file, Access) : fd_(::fcntl(file, F_DUPFD_CLOEXEC, 0)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "dup");
}

CDescriptor::~CDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace razorezi::platform
