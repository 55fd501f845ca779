/*
 * Deletes a file or a whole folder tree relative to open folder descriptors, without resolving a
 * full path again. The walk is depth first and keeps its own stack in place of recursion: enter
 * opens a folder and clears it of all but subfolders, and climb returns to the folder above so
 * that the emptied one can be removed by name. Errors come back as FsError values carrying the
 * display path.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "store/share.hpp"

namespace razorezi {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// One folder on the way down: who it is, its name in the folder above, and
// the subfolders still to remove. Only the deepest level holds a descriptor.
struct Level {
    // Device and inode together identify the folder, so climb can recognise it after its
    // descriptor was given up.
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    std::string display;
    std::vector<std::string> subfolders;
};

// The default argument reads errno at the call; climb passes EXDEV itself because a mismatch sets
// no errno.
FsError fail(FsAction action, const std::string& display, int code = errno) { return FsError{code, action, display}; }

bool is_folder_entry(int folder_fd, const dirent& entry) {
    // Some file systems do not report a type, and only then is the entry looked up, without
    // following a link.
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    struct stat status {};
    return ::fstatat(folder_fd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// Removes every entry of the folder but its subfolders, which it lists.
FsStatus clear_files(int folder_fd, Level& level) {
    // closedir closes the descriptor its stream was given, so the stream gets a duplicate and
    // folder_fd stays usable.
    UniqueFd own(::fcntl(folder_fd, F_DUPFD_CLOEXEC, 0));
    if (!own) return fail(FsAction::read, level.display);
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(own.get()));
    if (!dir) return fail(FsAction::read, level.display);
    own.release();  // now owned by the DIR stream
    std::vector<std::string> files;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        (is_folder_entry(folder_fd, *entry) ? level.subfolders : files).emplace_back(name);
    }
    if (errno != 0) return fail(FsAction::read, level.display);
    // Names are gathered before any is removed, since changing a folder while reading it can upset
    // the listing. A file already gone counts as removed.
    for (const auto& name : files) {
        if (::unlinkat(folder_fd, name.c_str(), 0) != 0 && errno != ENOENT)
            return fail(FsAction::remove, level.display + "/" + name);
    }
    return FsDone{};
}

FsResult<Level> enter(int parent_fd, const std::string& name, const std::string& display, UniqueFd& folder) {
    // O_NOFOLLOW with O_DIRECTORY makes the open fail on a link, so the walk cannot leave the tree
    // through one.
    folder.reset(::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return fail(FsAction::open, display);
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) return fail(FsAction::open, display);
    Level level{status.st_dev, status.st_ino, name, display, {}};
    if (auto cleared = clear_files(folder.get(), level); !cleared) return cleared.error();
    return level;
}

// The folder above, opened through "..", and held to be the one we came
// down through: a folder moved away meanwhile stops the removal.
FsStatus climb(UniqueFd& folder, const Level& above) {
    UniqueFd up(::openat(folder.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!up) return fail(FsAction::open, above.display);
    struct stat status {};
    if (::fstat(up.get(), &status) != 0) return fail(FsAction::open, above.display);
    if (status.st_dev != above.device || status.st_ino != above.inode) return fail(FsAction::remove, above.display, EXDEV);
    folder = std::move(up);
    return FsDone{};
}

// Each pass works on the deepest level, going down into one subfolder or, with none left, climbing
// and removing the emptied folder. If a lists subfolders b then c, the files of a go first, then c
// with its contents, then b, and a last.
FsStatus remove_folder(int parent_fd, const std::string& name, const std::string& display) {
    UniqueFd folder;
    std::vector<Level> levels;
    auto top = enter(parent_fd, name, display, folder);
    if (!top) return top.error();
    levels.push_back(std::move(*top));
    while (!levels.empty()) {
        Level& level = levels.back();
        if (!level.subfolders.empty()) {
            const std::string child = std::move(level.subfolders.back());
            level.subfolders.pop_back();
            UniqueFd below;
            auto entered = enter(folder.get(), child, level.display + "/" + child, below);
            if (!entered) {
                // Replaced by something that is no folder: remove it as it is.
                if (entered.error().code != ENOTDIR && entered.error().code != ELOOP) return entered.error();
                if (::unlinkat(folder.get(), child.c_str(), 0) != 0) return fail(FsAction::remove, entered.error().name);
                continue;
            }
            // This gives up the parent's descriptor. The push_back after it may move the stack's
            // storage, so `level` must not be used past that point.
            folder = std::move(below);
            levels.push_back(std::move(*entered));
            continue;
        }
        const Level done = std::move(levels.back());
        levels.pop_back();
        // The top folder has no level above to climb to; it is removed below through the caller's
        // parent_fd.
        if (levels.empty()) break;
        if (auto up = climb(folder, levels.back()); !up) return up;
        if (::unlinkat(folder.get(), done.name.c_str(), AT_REMOVEDIR) != 0) return fail(FsAction::remove, done.display);
    }
    if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) != 0) return fail(FsAction::remove, display);
    return FsDone{};
}

}  // namespace

FsStatus remove_tree(const Location& location, std::string_view display_name) {
    const std::string display(display_name);
    // Removal needs the folder that holds the name, so a location without a parent handle is
    // refused.
    if (!location.exists() || !location.parent) return fail(FsAction::resolve, display, ENOENT);
    if (S_ISDIR(location.status.st_mode)) return remove_folder(location.parent.get(), location.name, display);
    if (::unlinkat(location.parent.get(), location.name.c_str(), 0) != 0) return fail(FsAction::remove, display);
    return FsDone{};
}

}  // namespace razorezi
