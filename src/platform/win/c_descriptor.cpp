#include "platform/c_descriptor.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <system_error>

namespace razorezi::platform {

// The C runtime takes over a HANDLE of its own: a duplicate, so that the
// original stays with its owner. The duplicate shares the file's position.
CDescriptor::CDescriptor(NativeFile file, Access access) {
    HANDLE copy = nullptr;
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, static_cast<HANDLE>(file), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "dup");
    const int flags = _O_BINARY | (access == Access::read ? _O_RDONLY : _O_RDWR);
    fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(copy), flags);
    if (fd_ < 0) {
        ::CloseHandle(copy);
        throw std::system_error(errno, std::generic_category(), "dup");
    }
}

CDescriptor::~CDescriptor() {
    if (fd_ >= 0) ::_close(fd_);  // closes the duplicated HANDLE too
}

}  // namespace razorezi::platform
