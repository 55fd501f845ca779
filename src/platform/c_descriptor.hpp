#pragma once

#include <utility>

#include "platform/native_file.hpp"

namespace razorezi::platform {

// A C runtime descriptor of its own on an open file, for libraries that
// read or write through one (libvips's sources, stdio streams): a dup on
// POSIX systems, a duplicated HANDLE the C runtime wraps on Windows. It
// shares the file's position with the file it was made from, and closes
// when the object goes, unless released to a new owner (fdopen).
class CDescriptor {
public:
    enum class Access { read, read_write };

    // Throws std::system_error when the system refuses a copy.
    CDescriptor(NativeFile file, Access access);
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    ~CDescriptor();

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

}  // namespace razorezi::platform
