/*
 * Turns path text from clients into open handles inside the shared folder. open sets the root
 * handle and the folder's own components, and the other methods only read them. A path is first
 * checked as text by share_components, then followed on disk by a ShareWalk. The Location that
 * comes out carries the handles that open_file and open_folder go on with, so they don't resolve
 * the path a second time. Failures come back as an FsError holding the system's code, the step
 * that failed and the path.
 */
#include "share/share.hpp"

#include <cerrno>

#include "platform/folder_ops.hpp"
#include "platform/path_text.hpp"
#include "share/share_path.hpp"
#include "share/share_walk.hpp"
#include "share/staging_folder.hpp"

namespace razorezi {

namespace {

FsError error_at(FsAction action, std::string_view name, int code) {
    return FsError{code, action, std::string(name)};
}

// The kind of error an unreadable file gives, for what must not be opened.
int refusal_for(const EntryStatus& status) { return status.is_folder() ? EISDIR : EACCES; }

// An empty base is the share folder and adds no separator: "" and "a.txt" give "a.txt", "docs" and
// "a.txt" give "docs/a.txt".
std::string child_path(std::string_view base, std::string_view name) {
    std::string out(base);
    if (!out.empty()) out += '/';
    out += name;
    return out;
}

}  // namespace

Share::Share(platform::UniqueFile root, std::string folder, std::vector<std::string> components)
    : root_(std::move(root)), folder_(std::move(folder)), components_(std::move(components)) {}

FsResult<Share> Share::open(const std::filesystem::path& folder) {
    const std::string given = platform::utf8_of(folder);
    platform::UniqueFile root;
    if (const int error = platform::open_folder_path(given, root); error != 0)
        return error_at(FsAction::open, given, error);
    // The folder as the system names it, every link and junction on the way
    // resolved: the walk measures where links lead against these components.
    std::string resolved;
    if (const int error = platform::final_path(root.get(), resolved); error != 0)
        return error_at(FsAction::open, given, error);
    // Split before the next line moves `resolved` away; "/srv/share" becomes {"srv", "share"}.
    auto components = split_components(resolved, platform::BACKSLASH_SEPARATES);
    return Share(std::move(root), std::move(resolved), std::move(components));
}

// share_components answers every refusal with the same nullopt, so a NUL or an over-long name also
// ends as EXDEV here.
FsResult<Location> Share::locate(std::string_view rel_path) const {
    const auto components = share_components(rel_path, components_);
    if (!components) return FsError{EXDEV, FsAction::resolve, std::string(rel_path)};
    ShareWalk walk(root(), components_);
    if (auto followed = walk.follow({components->begin(), components->end()}); !followed) return followed.error();
    return walk.finish();
}

FsResult<Location> Share::locate_entry(std::string_view rel_path) const {
    const auto components = share_components(rel_path, components_);
    if (!components) return FsError{EXDEV, FsAction::resolve, std::string(rel_path)};
    // Not only "" arrives here: "a/.." normalises to no components as well. The end() - 1 below
    // needs at least one.
    if (components->empty()) return locate("");
    ShareWalk walk(root(), components_);
    if (auto followed = walk.follow({components->begin(), components->end() - 1}); !followed) return followed.error();
    auto parent = walk.finish();
    if (!parent) return parent.error();
    Location location;
    location.name = components->back();
    location.path = child_path(parent->path, location.name);
    if (!parent->is_folder()) return error_at(FsAction::resolve, location.path, ENOENT);
    // Compared against the resolved parent, so a path that comes back to the share folder through
    // a link is refused too, while the same name deeper down is an ordinary entry.
    if (parent->is_share_folder() && platform::same_name(location.name, STAGING_FOLDER))
        return error_at(FsAction::resolve, location.path, ENOENT);
    // share_components measured the path as text; a link on the way may have led to a longer one,
    // so the resolved path is measured again.
    if (!within_path_limits(components_, split_components(location.path, false)))
        return error_at(FsAction::resolve, location.path, ENAMETOOLONG);
    platform::UniqueFile entry;
    // ENOENT is no failure here: `object` stays absent and the caller still gets the parent and
    // the name, enough to create something there.
    if (const int error = platform::open_entry(parent->object.get(), location.name, entry); error == 0) {
        if (const int status_error = platform::status_of(entry.get(), location.status); status_error != 0)
            return error_at(FsAction::resolve, location.path, status_error);
        location.object = std::move(entry);
    } else if (error != ENOENT) {
        return error_at(FsAction::resolve, location.path, error);
    }
    // Moved only now, because open_entry above still needed this handle.
    location.parent = std::move(parent->object);
    return location;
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
    // file that was resolved; a pipe swapped in meanwhile never blocks it.
    OpenFile file;
    if (const int error = platform::open_for_reading(location.parent.get(), location.name, file.fd); error != 0)
        return error_at(FsAction::open, location.path, error);
    if (const int error = platform::status_of(file.fd.get(), file.status); error != 0)
        return error_at(FsAction::open, location.path, error);
    if (!file.status.is_file()) return error_at(FsAction::open, location.path, refusal_for(file.status));
    // The name may have been given to another file between locate and the open. file.status was
    // read from the opened handle, so it describes what will actually be read.
    if (file.status.identity != location.status.identity)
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
    // Goes through the handle locate obtained and not through the name, so unlike open_file it
    // needs no comparison of identities afterwards.
    if (const int error = platform::open_for_listing(location.object.get(), folder.fd); error != 0)
        return error_at(FsAction::open, location.path, error);
    folder.path = location.path;
    return folder;
}

bool Share::has_entry(std::string_view rel_path) const {
    const auto components = share_components(rel_path, components_);
    // A refused path gives false, and the share folder itself, which has no last component to look
    // up, gives true.
    if (!components || components->empty()) return static_cast<bool>(components);
    ShareWalk walk(root(), components_);
    if (!walk.follow({components->begin(), components->end() - 1}) || !walk.at_folder()) return false;
    EntryStatus status;
    // Any error counts as "no entry", not just a missing one.
    return platform::status_at(walk.current(), components->back(), false, status) == 0;
}

// Works in two passes: locate resolves the links in `base`, then a second walk follows that
// resolved path and stays open while the names are added. With base "docs" and names {"a", "b"},
// the walk enters docs, then makes and enters "docs/a" and "docs/b".
FsResult<platform::UniqueFile> Share::make_folders(std::string_view base, const std::vector<std::string>& names,
                                       std::vector<std::string>& created) const {
    auto start = locate(base);
    if (!start) return start.error();
    if (!start->is_folder()) return error_at(FsAction::resolve, start->path, ENOTDIR);
    std::string path = start->path;
    auto all = split_components(path, false);
    all.insert(all.end(), names.begin(), names.end());
    // Checked for the whole path before the first folder is made, so a path that is too long
    // leaves nothing behind.
    if (!within_path_limits(components_, all)) return error_at(FsAction::create, child_path(path, ""), ENAMETOOLONG);

    ShareWalk walk(root(), components_);
    if (auto followed = walk.follow({all.begin(), all.end() - static_cast<std::ptrdiff_t>(names.size())}); !followed)
        return followed.error();
    for (const auto& name : names) {
        path = child_path(path, name);
        if (!walk.at_folder()) return error_at(FsAction::create, path, ENOTDIR);
        if (const int error = platform::make_folder(walk.current(), name); error == 0) {
            // Recorded at once, so that when a later name fails the caller still knows which
            // folders this call made.
            created.push_back(path);
        } else if (error != EEXIST) {
            return error_at(FsAction::create, path, error);
        }
        // Entered even after EEXIST, when the name may belong to a file; at_folder on the next
        // turn, or after the loop for the last name, turns that into ENOTDIR.
        if (auto followed = walk.follow({name}); !followed) return followed.error();
    }
    if (!walk.at_folder()) return error_at(FsAction::create, path, ENOTDIR);
    platform::UniqueFile folder;
    if (const int error = platform::open_for_listing(walk.current(), folder); error != 0)
        return error_at(FsAction::open, path, error);
    return folder;
}

}  // namespace razorezi
