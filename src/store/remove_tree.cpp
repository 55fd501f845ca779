#include "store/remove_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/unique_fd.hpp"

namespace razorezi {

namespace {

std::runtime_error fs_error(int error, const std::string& name) {
    return std::runtime_error("[Errno " + std::to_string(error) + "] " + std::strerror(error) + ": '" + name + "'");
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The names in an open folder, read before anything is removed from it.
std::vector<std::string> entry_names(int folder_fd, const std::string& display) {
    UniqueFd own(::dup(folder_fd));
    if (!own) throw fs_error(errno, display);
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(own.get()));
    if (!dir) throw fs_error(errno, display);
    own.release();  // now owned by the DIR stream
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) throw fs_error(errno, display);
    return names;
}

void remove_entry_at(int parent_fd, const std::string& name, const std::string& display);

void remove_folder_at(int parent_fd, const std::string& name, const std::string& display) {
    const UniqueFd folder(::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) throw fs_error(errno, display);
    for (const auto& child : entry_names(folder.get(), display)) {
        remove_entry_at(folder.get(), child, display + "/" + child);
    }
    if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) != 0) throw fs_error(errno, display);
}

void remove_entry_at(int parent_fd, const std::string& name, const std::string& display) {
    struct stat info {};
    if (::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) throw fs_error(errno, display);
    if (S_ISDIR(info.st_mode)) return remove_folder_at(parent_fd, name, display);
    if (::unlinkat(parent_fd, name.c_str(), 0) != 0) throw fs_error(errno, display);
}

}  // namespace

void remove_tree(const std::filesystem::path& location, std::string_view display_name) {
    const std::string display(display_name);
    const UniqueFd parent(::open(location.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) throw fs_error(errno, display);
    remove_entry_at(parent.get(), location.filename().string(), display);
}

}  // namespace razorezi
