/*
 * Works on entries by name relative to an open folder descriptor, so renaming the folder meanwhile
 * does not lead the calls elsewhere. open_folder_path and the open_entry functions give O_PATH
 * handles, good for naming and status but not for reading; open_for_listing turns such a folder
 * handle into the readable descriptor list_folder needs. Failures come back as errno values, 0
 * being success.
 */
#include "platform/folder_ops.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/posix/stat_status.hpp"

namespace razorezi::platform {

namespace {

// A handle that only names: enough for fstat, readlink and openat.
constexpr int PATH_FLAGS = O_PATH | O_NOFOLLOW | O_CLOEXEC;

int opened(int fd, UniqueFile& out) {
    if (fd < 0) return errno;
    out.reset(fd);
    return 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

EntryKind kind_of(unsigned char type) {
    switch (type) {
        case DT_DIR: return EntryKind::folder;
        case DT_REG: return EntryKind::file;
        case DT_LNK: return EntryKind::link;
        default: return EntryKind::other;
    }
}

}  // namespace

int open_folder_path(const std::string& path, UniqueFile& out) {
    return opened(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), out);
}

int open_entry(NativeFile folder, const std::string& name, UniqueFile& out) {
    return opened(::openat(folder, name.c_str(), PATH_FLAGS), out);
}

// Unlike in open_entry, a link here leads to its target.
int open_entry_followed(NativeFile folder, const std::string& name, UniqueFile& out) {
    return opened(::openat(folder, name.c_str(), O_PATH | O_CLOEXEC), out);
}

int duplicate(NativeFile file, UniqueFile& out) { return opened(::fcntl(file, F_DUPFD_CLOEXEC, 0), out); }

int status_at(NativeFile folder, const std::string& name, bool follow_link, EntryStatus& status) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, follow_link ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return errno;
    status = status_from_stat(st);
    return 0;
}

// The empty path makes readlinkat read the link that the descriptor itself names, which takes a
// handle from open_entry.
int read_link(NativeFile link, std::string& target) {
    char text[PATH_MAX];
    const ssize_t length = ::readlinkat(link, "", text, sizeof text);
    if (length < 0) return errno;
    // readlinkat cuts long text without an error, so a full buffer may hold only part of the
    // target and is refused.
    if (length == 0 || static_cast<std::size_t>(length) >= sizeof text) return ENOENT;
    target.assign(text, static_cast<std::size_t>(length));
    return 0;
}

int final_path(NativeFile file, std::string& path) {
    char text[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(file);
    const ssize_t length = ::readlink(link.c_str(), text, sizeof text);
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) >= sizeof text) return ENAMETOOLONG;
    path.assign(text, static_cast<std::size_t>(length));
    return 0;
}

// O_NONBLOCK keeps a FIFO without a writer from hanging the open, O_NOCTTY keeps a terminal from
// becoming the controlling one, and O_NOFOLLOW refuses a link as the last part of name.
int open_for_reading(NativeFile folder, const std::string& name, UniqueFile& out) {
    return opened(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), out);
}

// Opening "." afresh gives a descriptor with a read position of its own; it needs read permission
// on the folder, which an O_PATH handle does not.
int open_for_listing(NativeFile entry, UniqueFile& out) {
    return opened(::openat(entry, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), out);
}

int list_folder(NativeFile folder, ItemDetail detail, std::vector<FolderItem>& items) {
    UniqueFile own;
    // closedir closes the descriptor the stream was given, hence the duplicate. It shares its
    // position with folder, so the stream is rewound below in case an earlier listing left it at
    // the end.
    if (const int error = duplicate(folder, own); error != 0) return error;
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(own.get()));
    if (!dir) return errno;
    own.release();  // now owned by the DIR stream
    ::rewinddir(dir.get());
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart;
        // cleared here, it makes the end return 0.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) return errno;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        FolderItem item;
        item.name = name;
        if (detail == ItemDetail::kind && entry->d_type != DT_UNKNOWN) {
            item.status.kind = kind_of(entry->d_type);
            item.kind_known = true;
        } else {
            // A failed status stays with its item and the listing goes on, as when the entry is
            // removed in between.
            item.status_error = status_at(folder, item.name, detail == ItemDetail::status_beyond, item.status);
            item.kind_known = item.status_error == 0;
        }
        items.push_back(std::move(item));
    }
}

int make_folder(NativeFile folder, const std::string& name) {
    return ::mkdirat(folder, name.c_str(), 0777) == 0 ? 0 : errno;
}

int create_new_file(NativeFile folder, const std::string& name, UniqueFile& out) {
    return opened(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666), out);
}

// Without O_CREAT or O_TRUNC this opens only an existing file and keeps its content.
int open_for_writing(NativeFile folder, const std::string& name, UniqueFile& out) {
    return opened(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), out);
}

// renameat2 refuses to replace; file systems without it (EINVAL) and older
// kernels (ENOSYS) get a hard link, which also never replaces, and the old
// name removed.
int move_entry_new(NativeFile from, const std::string& name, NativeFile to, const std::string& to_name) {
    if (::renameat2(from, name.c_str(), to, to_name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // A taken to_name gives EEXIST and ends here, without trying the link.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // Folders cannot be hard-linked, so moving one fails on this path.
    if (::linkat(from, name.c_str(), to, to_name.c_str(), 0) != 0) return errno;
    if (::unlinkat(from, name.c_str(), 0) == 0) return 0;
    // Saved first, because the next unlinkat may overwrite errno.
    const int error = errno;
    ::unlinkat(to, to_name.c_str(), 0);  // one name again, where it was
    return error;
}

// AT_REMOVEDIR removes only an empty folder; without it a folder is refused and a link is removed
// itself, not its target.
int remove_entry(NativeFile folder, const std::string& name, EntryKind kind) {
    return ::unlinkat(folder, name.c_str(), kind == EntryKind::folder ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

int open_parent(NativeFile folder, UniqueFile& out) {
    return opened(::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC), out);
}

bool same_name(std::string_view a, std::string_view b) { return a == b; }

bool name_fits(std::string_view name) { return name.size() <= NAME_MAX; }

// PATH_MAX counts the closing null byte, so with 4096 a path of 4095 bytes is the longest;
// NAME_MAX does not count it, hence <= above.
bool path_fits(std::size_t bytes) { return bytes < PATH_MAX; }

}  // namespace razorezi::platform
