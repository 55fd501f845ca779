/*
 * Creates, renames and moves entries of a share, working on the open folder handles that the
 * share's lookup returns rather than on full paths. Each change first finds its entry or folder,
 * then checks the resulting path against the share's limits, and only then calls the platform.
 * Success gives the new share-relative path.
 */
#include "share/entry_changes.hpp"

#include <cerrno>

#include "platform/folder_ops.hpp"
#include "share/share.hpp"
#include "share/share_path.hpp"

namespace razorezi {

namespace {

std::string child_path(std::string_view folder, std::string_view name) {
    std::string out(folder);
    // The share folder's own path is empty, so its children get no leading slash.
    if (!out.empty()) out += '/';
    out += name;
    return out;
}

FsError failure(int code, FsAction action, std::string name) { return FsError{code, action, std::move(name)}; }

// The entry at `path` as it is, when something is there and it is not the share folder.
FsResult<Location> existing_entry(const Share& share, std::string_view path) {
    auto location = share.locate_entry(path);
    if (!location) return location;
    // The share folder itself is turned away here, and so is a location without a parent handle.
    // Callers may therefore use entry->parent without checking it.
    if (!location->exists() || location->is_share_folder() || !location->parent)
        return failure(ENOENT, FsAction::resolve, std::string(path));
    return location;
}

// Moves `from` to `name` in the folder `to`: the new path, or the failure
// naming the place that was taken.
FsResult<std::string> move_without_replacing(const Location& from, platform::NativeFile to, std::string_view to_folder,
                                             std::string_view name) {
    std::string target = child_path(to_folder, name);
    // Only EEXIST concerns the destination, so it names the target; other errors name the entry
    // being moved.
    if (const int error = platform::move_entry_new(from.parent.get(), from.name, to, std::string(name)); error != 0)
        return failure(error, FsAction::create, error == EEXIST ? target : from.path);
    return target;
}

}  // namespace

FsResult<std::string> make_new_folder(const Share& share, std::string_view folder, std::string_view name) {
    const auto parent = share.locate(folder);
    if (!parent) return parent.error();
    if (!parent->is_folder()) return failure(ENOENT, FsAction::resolve, std::string(folder));
    // Uses the path the lookup gave back, not the caller's text, so the returned path follows the
    // share's own form.
    std::string path = child_path(parent->path, name);
    if (!within_path_limits(share.components(), split_components(path, false)))
        return failure(ENAMETOOLONG, FsAction::create, path);
    if (const int error = platform::make_folder(parent->object.get(), std::string(name)); error != 0)
        return failure(error, FsAction::create, path);
    return path;
}

FsResult<std::string> rename_entry(const Share& share, std::string_view path, std::string_view name) {
    const auto entry = existing_entry(share, path);
    if (!entry) return entry.error();
    // Cuts the name off the end: "a/b/c.txt" leaves "a/b/", and the next line drops the slash to
    // give "a/b". For "c.txt" at the top both are empty. The view points into this string, which
    // must outlive it.
    const std::string folder = entry->path.substr(0, entry->path.size() - entry->name.size());
    const std::string_view parent_path = std::string_view(folder).substr(0, folder.empty() ? 0 : folder.size() - 1);
    if (!within_path_limits(share.components(), split_components(child_path(parent_path, name), false)))
        return failure(ENAMETOOLONG, FsAction::create, child_path(parent_path, name));
    return move_without_replacing(*entry, entry->parent.get(), parent_path, name);
}

FsResult<std::string> move_entry_into(const Share& share, std::string_view path, const Location& to) {
    const auto entry = existing_entry(share, path);
    if (!entry) return entry.error();
    // Moving "a" into "a" or "a/b" would cut the folder off from the tree. Only folders are
    // tested, as nothing can lie below another kind of entry.
    if (entry->status.is_folder() && is_same_or_below(to.path, entry->path))
        return failure(EINVAL, FsAction::create, entry->path);
    // The name stays, but a deeper destination can still make the path too long.
    if (!within_path_limits(share.components(), split_components(child_path(to.path, entry->name), false)))
        return failure(ENAMETOOLONG, FsAction::create, child_path(to.path, entry->name));
    return move_without_replacing(*entry, to.object.get(), to.path, entry->name);
}

}  // namespace razorezi
