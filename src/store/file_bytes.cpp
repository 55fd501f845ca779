/*
 * Reads whole files into memory, and replaces a file by filling a temporary one and renaming it
 * over the target. Whoever opens the target sees the old content or the complete new content,
 * since the rename swaps the name in one step. Errors are thrown from errno, so fail must run
 * before another call changes it.
 */
#include "store/file_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "store/unique_fd.hpp"

namespace razorezi {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

void write_all(int fd, const std::string& bytes, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) fail("cannot write", path);
        done += static_cast<std::size_t>(wrote);
    }
}

}  // namespace

std::optional<std::string> read_file_if_exists(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        // ENOTDIR means a parent in the path is no folder, so the file cannot exist either.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        fail("cannot open", path);
    }
    std::string bytes;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("cannot read", path);
        if (got == 0) return bytes;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

void write_file_atomically(const std::filesystem::path& path, const std::string& bytes) {
    // Made in the target's own folder, because rename cannot cross file systems.
    std::string temp_name = path.string() + ".XXXXXX";
    UniqueFd fd(::mkstemp(temp_name.data()));
    if (!fd) fail("cannot create a file beside", path);
    try {
        write_all(fd.get(), bytes, temp_name);
        // mkstemp creates the file readable by its owner only.
        if (::fchmod(fd.get(), 0644) != 0) fail("cannot set the mode of", temp_name);
        // Closed before the rename because close can still report a write error; release keeps
        // UniqueFd from closing the number again.
        if (::close(fd.release()) != 0) fail("cannot write", temp_name);
        if (::rename(temp_name.c_str(), path.c_str()) != 0) fail("cannot rename to", path);
    } catch (...) {
        ::unlink(temp_name.c_str());
        throw;
    }
}

}  // namespace razorezi
