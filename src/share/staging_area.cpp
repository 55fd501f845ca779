/*
 * Keeps unfinished uploads in one folder at the top of the share, made when the first file is
 * created and removed once the last has gone. Opening an area clears what an earlier run left;
 * files are then created, reopened by id, and either removed or moved out to their final place. An
 * empty `folder_` means this object holds no staging folder. `mutex_` guards `folder_` and
 * `closed_`, and the methods ending in _locked expect the caller to hold it.
 */
#include "share/staging_area.hpp"

#include <cerrno>
#include <vector>

#include "platform/disk_space.hpp"
#include "platform/folder_ops.hpp"
#include "share/staging_folder.hpp"

namespace razorezi {

namespace {

const std::string STAGING_NAME(STAGING_FOLDER);

FsError failure(FsAction action, const std::string& name, int code) { return FsError{code, action, name}; }

// Whatever holds the staging folder's name in `top`: a folder with all it
// holds, a file, or a link as the link itself.
FsStatus remove_leftovers(platform::NativeFile top) {
    // Put together by hand, because Share::locate cannot give it: the walk refuses any path that
    // stands in the staging folder.
    Location leftover;
    leftover.name = STAGING_NAME;
    leftover.path = STAGING_NAME;
    if (const int error = platform::open_entry(top, STAGING_NAME, leftover.object); error != 0) {
        // Nothing has the name, so there is nothing to clear.
        if (error == ENOENT) return FsDone{};
        return failure(FsAction::open, STAGING_NAME, error);
    }
    if (const int error = platform::status_of(leftover.object.get(), leftover.status); error != 0)
        return failure(FsAction::open, STAGING_NAME, error);
    // remove_tree needs a parent handle to remove by name, and a Location owns its handles, so it
    // gets a duplicate while `top` stays with the caller.
    if (const int error = platform::duplicate(top, leftover.parent); error != 0)
        return failure(FsAction::open, STAGING_NAME, error);
    return remove_tree(leftover, STAGING_NAME);
}

// The staging folder made afresh and opened (never through a link) for
// creating files in it.
FsResult<platform::UniqueFile> make_fresh(platform::NativeFile top) {
    // An existing entry of that name is an error here, unlike in Share::make_folders: the area
    // only takes a folder it has just made.
    if (const int error = platform::make_folder(top, STAGING_NAME); error != 0)
        return failure(FsAction::create, STAGING_NAME, error);
    platform::UniqueFile entry;
    if (const int error = platform::open_entry(top, STAGING_NAME, entry); error != 0)
        return failure(FsAction::open, STAGING_NAME, error);
    EntryStatus status;
    if (const int error = platform::status_of(entry.get(), status); error != 0)
        return failure(FsAction::open, STAGING_NAME, error);
    // The name could have been given to something else between making and opening, so the kind is
    // checked on the opened entry.
    if (!status.is_folder()) return failure(FsAction::open, STAGING_NAME, ENOTDIR);
    platform::UniqueFile folder;
    if (const int error = platform::open_for_listing(entry.get(), folder); error != 0)
        return failure(FsAction::open, STAGING_NAME, error);
    return folder;
}

}  // namespace

StagingArea::StagingArea(platform::UniqueFile top) : top_(std::move(top)) {}

// Only clears the name; the folder itself waits for the first create. Whatever is there goes,
// whoever made it, so a second area opened on the same share folder takes away the uploads of the
// first.
FsResult<std::unique_ptr<StagingArea>> StagingArea::open(const Share& share) {
    platform::UniqueFile top;
    if (const int error = platform::duplicate(share.root(), top); error != 0)
        return failure(FsAction::open, "", error);
    if (auto removed = remove_leftovers(top.get()); !removed) return removed.error();
    return std::make_unique<StagingArea>(std::move(top));
}

// Harmless after an earlier remove_folder that succeeded in its ownership check: `folder_` is then
// empty and the call returns early.
StagingArea::~StagingArea() { remove_folder(); }

// Whether the name still holds the folder this object made: a later run's
// staging folder (the launcher serving the share again) is not its to remove.
bool StagingArea::folder_is_ours_locked() const {
    EntryStatus ours;
    EntryStatus there;
    // The held handle still refers to the folder made here even if it was renamed or replaced
    // under its name, so comparing the two identities shows whether the name was taken over.
    if (!folder_ || platform::status_of(folder_.get(), ours) != 0) return false;
    if (platform::status_at(top_.get(), STAGING_NAME, false, there) != 0) return false;
    return there.is_folder() && there.identity == ours.identity;
}

void StagingArea::remove_folder() {
    const std::lock_guard lock(mutex_);
    // Set before the ownership check, so even an area that has no folder at this moment will not
    // make a new one later.
    closed_ = true;
    if (!folder_is_ours_locked()) return;
    folder_.reset();  // on Windows, a folder still held open would only be marked
    // Takes unfinished uploads along with the folder. The result is dropped, as the destructor has
    // nobody to report it to.
    remove_leftovers(top_.get());
}

FsStatus StagingArea::make_folder_locked() {
    if (folder_) return FsDone{};
    if (closed_) return failure(FsAction::create, STAGING_NAME, ENOENT);
    auto made = make_fresh(top_.get());
    if (!made) return made.error();
    // Assigned only after the folder was made, opened and checked, so `folder_` never refers to a
    // half-prepared one.
    folder_ = std::move(*made);
    return FsDone{};
}

// The folder goes once the last upload has left it. A folder that cannot be
// read or removed stays: the next upload uses it.
void StagingArea::remove_if_empty_locked() {
    std::vector<platform::FolderItem> items;
    // An unreadable listing counts as not empty, so a folder is only given up when it is known to
    // hold nothing.
    if (!folder_ || platform::list_folder(folder_.get(), platform::ItemDetail::kind, items) != 0 || !items.empty())
        return;
    // Needed because the removal below goes by name, not by handle, and could otherwise hit a
    // folder of another run.
    if (!folder_is_ours_locked()) return;
    folder_.reset();
    platform::remove_entry(top_.get(), STAGING_NAME, platform::EntryKind::folder);
}

FsResult<platform::UniqueFile> StagingArea::create(const std::string& id) {
    // Held over both steps, so that a remove or move_out in another thread cannot find the new
    // folder empty and delete it before the file is in it.
    const std::lock_guard lock(mutex_);
    if (auto made = make_folder_locked(); !made) return made.error();
    platform::UniqueFile file;
    if (const int error = platform::create_new_file(folder_.get(), id, file); error != 0)
        return failure(FsAction::create, id, error);
    return file;
}

FsResult<platform::UniqueFile> StagingArea::open_for_writing(const std::string& id) const {
    const std::lock_guard lock(mutex_);
    // Does not make the folder: without one, no upload with this id can exist.
    if (!folder_) return failure(FsAction::open, id, ENOENT);
    platform::UniqueFile file;
    if (const int error = platform::open_for_writing(folder_.get(), id, file); error != 0)
        return failure(FsAction::open, id, error);
    return file;
}

FsStatus StagingArea::remove(const std::string& id) {
    const std::lock_guard lock(mutex_);
    if (!folder_) return FsDone{};
    const int error = platform::remove_entry(folder_.get(), id, platform::EntryKind::file);
    // A file already gone counts as removed, so the call can be repeated, and the check for an
    // empty folder still runs.
    if (error != 0 && error != ENOENT) return failure(FsAction::remove, id, error);
    remove_if_empty_locked();
    return FsDone{};
}

FsStatus StagingArea::move_out(const std::string& id, platform::NativeFile folder, const std::string& name) {
    const std::lock_guard lock(mutex_);
    if (!folder_) return failure(FsAction::create, name, ENOENT);
    // On failure the method returns before the cleanup, so the staging folder stays. The error
    // carries the target name, not the id.
    if (const int error = platform::move_entry_new(folder_.get(), id, folder, name); error != 0)
        return failure(FsAction::create, name, error);
    remove_if_empty_locked();
    return FsDone{};
}

FsResult<std::uint64_t> StagingArea::available_bytes() const {
    std::uint64_t bytes = 0;
    // Asks about the share's top folder, so it gives an answer while no staging folder exists, and
    // it needs no lock because it leaves `folder_` alone.
    if (const int error = platform::available_bytes(top_.get(), bytes); error != 0)
        return failure(FsAction::read, STAGING_NAME, error);
    return bytes;
}

}  // namespace razorezi
