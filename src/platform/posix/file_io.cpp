/*
 * Opens, writes, renames and removes files, and wraps descriptors as C streams. Those operations
 * report failure as an errno value and success as 0, while open_stream returns null and
 * RuntimeDescriptor throws. The opening functions pass their result through opened(), which hands
 * a new descriptor to the caller's UniqueFile and leaves that alone on failure.
 */
#include "platform/file_io.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace razorezi::platform {

namespace {

// Must directly follow the call that made fd, since errno is read here.
int opened(int fd, UniqueFile& out) {
    if (fd < 0) return errno;
    out.reset(fd);
    return 0;
}

std::string temp_folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

// One write may take only part of the bytes; the next round sends the rest.
int write_all(NativeFile file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(file, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return 0;
}

// pwrite leaves the file's own position alone. If 4 of 10 bytes go out at offset 100, the next
// round writes the remaining 6 at 104.
int write_at(NativeFile file, std::string_view bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
        offset += static_cast<std::uint64_t>(wrote);
    }
    return 0;
}

// release() gives up ownership first, so the UniqueFile cannot close the same number again after
// another file has taken it.
int close_reporting(UniqueFile& file) {
    // Linux releases the descriptor whatever close returns, EINTR included.
    if (::close(file.release()) != 0 && errno != EINTR) return errno;
    return 0;
}

int open_path_for_reading(const std::string& path, UniqueFile& out) {
    return opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC), out);
}

// O_EXCL makes this fail with EEXIST when the name is taken, even by a dangling link.
int create_path(const std::string& path, UniqueFile& out) {
    return opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644), out);
}

int replace_path(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove_path(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int create_temp_file(std::string_view suffix, std::string& path, UniqueFile& out) {
    // The six X are replaced in place; mkostemps needs the suffix length to find them, 4 for
    // ".jpg".
    std::string name = temp_folder() + "/razorezi-XXXXXX" + std::string(suffix);
    // mkostemps creates the file exclusively with mode 0600.
    if (const int error = opened(::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC), out); error != 0)
        return error;
    path = std::move(name);
    return 0;
}

// The stream owns a duplicate, so fclose leaves the caller's descriptor open. Both share one
// position, so the seek here moves the caller's too.
std::FILE* open_stream(NativeFile file) {
    const int own = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    if (::lseek(own, 0, SEEK_SET) < 0) {
        ::close(own);
        return nullptr;
    }
    // Unlike fopen, fdopen does not truncate for "w+b", so the content stays.
    std::FILE* stream = ::fdopen(own, "w+b");
    if (stream == nullptr) ::close(own);
    return stream;
}

std::int64_t stream_tell(std::FILE* stream) { return ::ftello(stream); }

int stream_seek(std::FILE* stream, std::int64_t offset, int origin) {
    return ::fseeko(stream, static_cast<off_t>(offset), origin);
}

RuntimeDescriptor::RuntimeDescriptor(NativeFile file) : descriptor_(file) {
    if (::lseek(file, 0, SEEK_SET) < 0) throw std::system_error(errno, std::generic_category(), "seek");
}

RuntimeDescriptor::~RuntimeDescriptor() = default;

void advise_sequential(NativeFile file) { ::posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL); }

}  // namespace razorezi::platform
