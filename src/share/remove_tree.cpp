#include <cerrno>
#include <string>
#include <vector>

#include "platform/folder_ops.hpp"
#include "share/share.hpp"

namespace razorezi {

namespace {

// One folder on the way down: who it is, its name in the folder above, and
// the subfolders still to remove. Only the deepest level holds a handle.
struct Level {
    platform::FileIdentity identity;
    std::string name;
    std::string display;
    std::vector<std::string> subfolders;
};

FsError fail(FsAction action, const std::string& display, int code) { return FsError{code, action, display}; }

// Removes every entry of the folder but its subfolders, which it lists.
FsStatus clear_files(platform::NativeFile folder, Level& level) {
    std::vector<platform::FolderItem> items;
    if (const int error = platform::list_folder(folder, platform::ItemDetail::kind, items); error != 0)
        return fail(FsAction::read, level.display, error);
    for (auto& item : items) {
        if (item.kind_known && item.status.is_folder()) {
            level.subfolders.push_back(std::move(item.name));
            continue;
        }
        const auto kind = item.kind_known ? item.status.kind : platform::EntryKind::file;
        const int error = platform::remove_entry(folder, item.name, kind);
        if (error != 0 && error != ENOENT) return fail(FsAction::remove, level.display + "/" + item.name, error);
    }
    return FsDone{};
}

// Whether the folder `entry` really lies in `parent`, rather than being
// reached through a link that the system did not report as one (wine).
bool lies_in(platform::NativeFile entry, platform::NativeFile parent) {
    platform::UniqueFile up;
    EntryStatus up_status;
    EntryStatus parent_status;
    return platform::open_parent(entry, up) == 0 && platform::status_of(up.get(), up_status) == 0 &&
           platform::status_of(parent, parent_status) == 0 && up_status.identity == parent_status.identity;
}

// Opens the folder `name` of `parent` (never through a link) for listing,
// and clears its files. ENOTDIR when something else has that name now.
FsResult<Level> enter(platform::NativeFile parent, const std::string& name, const std::string& display,
                      platform::UniqueFile& folder) {
    platform::UniqueFile entry;
    if (const int error = platform::open_entry(parent, name, entry); error != 0)
        return fail(FsAction::open, display, error);
    EntryStatus status;
    if (const int error = platform::status_of(entry.get(), status); error != 0)
        return fail(FsAction::open, display, error);
    if (!status.is_folder() || !lies_in(entry.get(), parent)) return fail(FsAction::open, display, ENOTDIR);
    if (const int error = platform::open_for_listing(entry.get(), folder); error != 0)
        return fail(FsAction::open, display, error);
    Level level{status.identity, name, display, {}};
    if (auto cleared = clear_files(folder.get(), level); !cleared) return cleared.error();
    return level;
}

// The folder above, and held to be the one we came down through: a folder
// moved away meanwhile stops the removal.
FsStatus climb(platform::UniqueFile& folder, const Level& above) {
    platform::UniqueFile up;
    if (const int error = platform::open_parent(folder.get(), up); error != 0)
        return fail(FsAction::open, above.display, error);
    EntryStatus status;
    if (const int error = platform::status_of(up.get(), status); error != 0)
        return fail(FsAction::open, above.display, error);
    if (status.identity != above.identity) return fail(FsAction::remove, above.display, EXDEV);
    folder = std::move(up);
    return FsDone{};
}

FsStatus remove_folder(platform::NativeFile parent, const std::string& name, const std::string& display) {
    platform::UniqueFile folder;
    std::vector<Level> levels;
    auto top = enter(parent, name, display, folder);
    if (!top) return top.error();
    levels.push_back(std::move(*top));
    while (!levels.empty()) {
        Level& level = levels.back();
        if (!level.subfolders.empty()) {
            const std::string child = std::move(level.subfolders.back());
            level.subfolders.pop_back();
            platform::UniqueFile below;
            auto entered = enter(folder.get(), child, level.display + "/" + child, below);
            if (!entered) {
                // Replaced by something that is no folder: remove it as it is.
                if (entered.error().code != ENOTDIR) return entered.error();
                if (const int error = platform::remove_entry(folder.get(), child, platform::EntryKind::link); error != 0)
                    return fail(FsAction::remove, entered.error().name, error);
                continue;
            }
            folder = std::move(below);
            levels.push_back(std::move(*entered));
            continue;
        }
        const Level done = std::move(levels.back());
        levels.pop_back();
        if (levels.empty()) break;
        if (auto up = climb(folder, levels.back()); !up) return up;
        if (const int error = platform::remove_entry(folder.get(), done.name, platform::EntryKind::folder); error != 0)
            return fail(FsAction::remove, done.display, error);
    }
    folder.reset();  // on Windows, a folder still held open would only be marked
    if (const int error = platform::remove_entry(parent, name, platform::EntryKind::folder); error != 0)
        return fail(FsAction::remove, display, error);
    return FsDone{};
}

}  // namespace

FsStatus remove_tree(const Location& location, std::string_view display_name) {
    const std::string display(display_name);
    if (!location.exists() || !location.parent) return fail(FsAction::resolve, display, ENOENT);
    if (location.status.is_folder()) return remove_folder(location.parent.get(), location.name, display);
    if (const int error = platform::remove_entry(location.parent.get(), location.name, location.status.kind); error != 0)
        return fail(FsAction::remove, display, error);
    return FsDone{};
}

}  // namespace razorezi
