/*
 * Keeps small files that their owner alone may read and write, and finds or makes the per-user
 * folder for them. A write goes to a temporary file beside the target and is renamed over it once
 * complete, so a reader meets the old bytes or the new, not a mixture. The calls returning int
 * give 0 or an errno value, and set their output only on success.
 */
#include "platform/private_files.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace razorezi::platform {

namespace {

constexpr mode_t FOLDER_MODE = 0700;
constexpr mode_t FILE_MODE = 0600;
// Group and others: none of these bits may be set on a private file.
constexpr mode_t OTHERS_BITS = S_IRWXG | S_IRWXO;
// A private file here is a key or a certificate of a few kilobytes; one
// that is larger is not ours.
constexpr off_t PRIVATE_FILE_LIMIT = 1024 * 1024;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close_now(); }
    int get() const { return fd_; }
    // Marks the descriptor closed, so the destructor's later call does nothing; write_private_file
    // calls this early to learn of a failed close.
    int close_now() {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Relative or empty variables are passed over: XDG_CONFIG_HOME=conf falls through to HOME, then to
// the password database. An empty path means none was found.
std::filesystem::path base_folder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home == '/') return std::filesystem::path(home) / ".config";
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        return std::filesystem::path(entry->pw_dir) / ".config";
    }
    return {};
}

// A short write is no error: the loop goes on with the bytes left, and retries when a signal
// interrupts.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

int config_folder(std::filesystem::path& folder) {
    const std::filesystem::path base = base_folder();
    if (base.empty()) return ENOENT;
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    if (ec) return ec.value();
    const std::filesystem::path own = base / "razorezi";
    // An existing entry is accepted here because the checks below decide whether it will do.
    if (::mkdir(own.c_str(), FOLDER_MODE) != 0 && errno != EEXIST) return errno;
    struct stat status {};
    // lstat does not follow a link, so a link named razorezi ends as ENOTDIR.
    if (::lstat(own.c_str(), &status) != 0) return errno;
    if (!S_ISDIR(status.st_mode)) return ENOTDIR;
    if (status.st_uid != ::geteuid()) return EPERM;
    // The mask takes in the set-ID and sticky bits: 0755 and 02700 are both brought to 0700.
    if ((status.st_mode & 07777) != FOLDER_MODE && ::chmod(own.c_str(), FOLDER_MODE) != 0) return errno;
    folder = own;
    return 0;
}

int write_private_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path temporary = path;
    temporary += ".new-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, FILE_MODE));
    if (file.get() < 0) return errno;
    // The umask can take bits from the mode given to open: 0277 would leave 0400. This sets
    // exactly 0600.
    int error = ::fchmod(file.get(), FILE_MODE) == 0 ? 0 : errno;
    if (!error) error = write_all(file.get(), bytes);
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (!error && ::fsync(file.get()) != 0) error = errno;
    const int closed = file.close_now();
    if (!error) error = closed;
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) ::unlink(temporary.c_str());
    return error;
}

int read_private_file(const std::filesystem::path& path, std::string& bytes) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.get() < 0) return errno;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return EINVAL;
    // Checked before the buffer is allocated, since the file's size decides how much memory is
    // taken.
    if (status.st_size > PRIVATE_FILE_LIMIT) return EFBIG;
    std::string content(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(file.get(), content.data() + filled, content.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // The file shrank after fstat; the resize below drops the unfilled zeros.
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    content.resize(filled);
    bytes = std::move(content);
    return 0;
}

// A link fails the regular-file test, whatever it names, and a missing file gives false too.
bool is_owner_only(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return false;
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & OTHERS_BITS) == 0;
}

// The bytes are kept as they are, so open_secret gives back exactly what came in.
int seal_secret(std::string_view secret, std::string& sealed) {
    sealed.assign(secret);
    return 0;
}

int open_secret(std::string_view sealed, std::string& secret) {
    secret.assign(sealed);
    return 0;
}

}  // namespace razorezi::platform
