/*
 * Resolves relative paths inside one shared folder and opens what they name through descriptors
 * instead of full paths. A path is split into components, walked one at a time by a ShareWalk and
 * returned as a Location; open_file and open_folder then start from the descriptors in that
 * Location. has_entry and make_folders drive a walk themselves, since they need the folder it
 * stands in. Failures come back as FsError values with an errno code, the action that failed and a
 * path.
 */
#include "store/share.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/share_path.hpp"
#include "store/share_walk.hpp"

namespace razorezi {

namespace {

// The default code is read from errno at each call, so a caller relying on it must come straight
// after the failed system call.
FsError error_at(FsAction action, std::string_view name, int code = errno) {
    return FsError{code, action, std::string(name)};
}

// The kind of error an unreadable file gives, for what must not be opened.
int refusal_for(const struct stat& status) { return S_ISDIR(status.st_mode) ? EISDIR : EACCES; }

// An empty base adds no slash, which keeps results relative: "" and "a" give "a", "a" and "b" give
// "a/b".
std::string child_path(std::string_view base, std::string_view name) {
    std::string out(base);
    if (!out.empty()) out += '/';
    out += name;
    return out;
}

}  // namespace

Share::Share(UniqueFd root, std::string folder, std::vector<std::string> components)
    : root_(std::move(root)), folder_(std::move(folder)), components_(std::move(components)) {}

FsResult<Share> Share::open(const std::filesystem::path& folder) {
    std::error_code ec;
    // The share's components must be its real path without links, because the walk compares
    // absolute link targets with them name by name.
    const auto canonical = std::filesystem::canonical(folder, ec);
    if (ec) return error_at(FsAction::open, folder.string(), ec.value());
    // O_PATH gives a descriptor that only anchors the later *at calls; the folder cannot be listed
    // through it.
    UniqueFd root(::open(canonical.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root) return error_at(FsAction::open, canonical.string());
    return Share(std::move(root), canonical.string(), split_components(canonical.string(), false));
}

FsResult<Location> Share::locate(std::string_view rel_path) const {
    const auto components = share_components(rel_path, components_);
    // A path that yields no components gets EXDEV, the code the walk also uses for leaving the
    // share.
    if (!components) return FsError{EXDEV, FsAction::resolve, std::string(rel_path)};
    ShareWalk walk(*this);
    if (auto followed = walk.follow({components->begin(), components->end()}); !followed) return followed.error();
    return walk.finish();
}

FsResult<OpenFile> Share::open_file(std::string_view rel_path) const {
    auto location = locate(rel_path);
    if (!location) return location.error();
    return open_file(*location);
}

FsResult<OpenFile> Share::open_file(const Location& location) const {
    if (!location.exists()) return error_at(FsAction::resolve, location.path, ENOENT);
    if (!location.is_regular_file()) return error_at(FsAction::open, location.path, refusal_for(location.status));
    // Opened by name in the folder that holds it, then held to be the very
    // file that was resolved; O_NONBLOCK guards against a pipe swapped in.
    OpenFile file;
    // The name is what remained after links were followed, so a link found here now is a
    // replacement and O_NOFOLLOW makes the open fail.
    file.fd.reset(::openat(location.parent.get(), location.name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.fd) return error_at(FsAction::open, location.path);
    if (::fstat(file.fd.get(), &file.status) != 0) return error_at(FsAction::open, location.path);
    if (!S_ISREG(file.status.st_mode)) return error_at(FsAction::open, location.path, refusal_for(file.status));
    // Inode numbers are unique only within one device, so both must match.
    if (file.status.st_ino != location.status.st_ino || file.status.st_dev != location.status.st_dev)
        return error_at(FsAction::resolve, location.path, ENOENT);  // replaced meanwhile
    return file;
}

FsResult<OpenFolder> Share::open_folder(std::string_view rel_path) const {
    auto location = locate(rel_path);
    if (!location) return location.error();
    return open_folder(*location);
}

FsResult<OpenFolder> Share::open_folder(const Location& location) const {
    if (!location.exists()) return error_at(FsAction::resolve, location.path, ENOENT);
    if (!location.is_folder()) return error_at(FsAction::open, location.path, ENOTDIR);
    OpenFolder folder;
    // Opening "." turns the resolved descriptor into one that can be listed, and it stays the same
    // folder even if its name has changed since.
    folder.fd.reset(::openat(location.object.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.fd) return error_at(FsAction::open, location.path);
    folder.path = location.path;
    return folder;
}

bool Share::has_entry(std::string_view rel_path) const {
    const auto components = share_components(rel_path, components_);
    // An empty path means the share folder itself and counts as present; a refused path does not.
    if (!components || components->empty()) return static_cast<bool>(components);
    ShareWalk walk(*this);
    // The last component is left out of the walk and checked without following it, so a dangling
    // link still counts as an entry.
    if (!walk.follow({components->begin(), components->end() - 1}) || !walk.at_folder()) return false;
    struct stat status {};
    return ::fstatat(walk.current_fd(), components->back().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

FsResult<UniqueFd> Share::make_folders(std::string_view base, const std::vector<std::string>& names,
                                       std::vector<std::string>& created) const {
    auto start = locate(base);
    if (!start) return start.error();
    if (!start->is_folder()) return error_at(FsAction::resolve, start->path, ENOTDIR);
    std::string path = start->path;
    auto all = split_components(path, false);
    // The whole final path is measured before the first mkdirat, so a path that is too long leaves
    // no folders behind.
    all.insert(all.end(), names.begin(), names.end());
    if (!within_path_limits(components_, all)) return error_at(FsAction::create, child_path(path, ""), ENAMETOOLONG);

    ShareWalk walk(*this);
    // Walks only the base: with base "a/b" and names "c", "d", the list is a, b, c, d and the
    // first two are taken.
    if (auto followed = walk.follow({all.begin(), all.end() - static_cast<std::ptrdiff_t>(names.size())}); !followed)
        return followed.error();
    for (const auto& name : names) {
        path = child_path(path, name);
        if (!walk.at_folder()) return error_at(FsAction::create, path, ENOTDIR);
        // Only folders made here go into created, and they stay listed if a later step fails. An
        // existing entry is accepted for now; if it is not a folder, the next at_folder check
        // gives ENOTDIR.
        if (::mkdirat(walk.current_fd(), name.c_str(), 0777) == 0) {
            created.push_back(path);
        } else if (errno != EEXIST) {
            return error_at(FsAction::create, path);
        }
        if (auto followed = walk.follow({name}); !followed) return followed.error();
    }
    // The loop checks before each mkdirat, so the last name still needs its own check.
    if (!walk.at_folder()) return error_at(FsAction::create, path, ENOTDIR);
    UniqueFd folder(::openat(walk.current_fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return error_at(FsAction::open, path);
    return folder;
}

}  // namespace razorezi
