#include "share/staging_area.hpp"

#include <cerrno>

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
    Location leftover;
    leftover.name = STAGING_NAME;
    leftover.path = STAGING_NAME;
    if (const int error = platform::open_entry(top, STAGING_NAME, leftover.object); error != 0) {
        if (error == ENOENT) return FsDone{};
        return failure(FsAction::open, STAGING_NAME, error);
    }
    if (const int error = platform::status_of(leftover.object.get(), leftover.status); error != 0)
        return failure(FsAction::open, STAGING_NAME, error);
    if (const int error = platform::duplicate(top, leftover.parent); error != 0)
        return failure(FsAction::open, STAGING_NAME, error);
    return remove_tree(leftover, STAGING_NAME);
}

// The staging folder made afresh and opened (never through a link) for
// creating files in it.
FsResult<platform::UniqueFile> make_fresh(platform::NativeFile top) {
    if (const int error = platform::make_folder(top, STAGING_NAME); error != 0)
        return failure(FsAction::create, STAGING_NAME, error);
    platform::UniqueFile entry;
    if (const int error = platform::open_entry(top, STAGING_NAME, entry); error != 0)
        return failure(FsAction::open, STAGING_NAME, error);
    EntryStatus status;
    if (const int error = platform::status_of(entry.get(), status); error != 0)
        return failure(FsAction::open, STAGING_NAME, error);
    if (!status.is_folder()) return failure(FsAction::open, STAGING_NAME, ENOTDIR);
    platform::UniqueFile folder;
    if (const int error = platform::open_for_listing(entry.get(), folder); error != 0)
        return failure(FsAction::open, STAGING_NAME, error);
    return folder;
}

}  // namespace

StagingArea::StagingArea(platform::UniqueFile top, platform::UniqueFile folder)
    : top_(std::move(top)), folder_(std::move(folder)) {}

FsResult<StagingArea> StagingArea::open(const Share& share) {
    platform::UniqueFile top;
    if (const int error = platform::duplicate(share.root(), top); error != 0)
        return failure(FsAction::open, "", error);
    if (auto removed = remove_leftovers(top.get()); !removed) return removed.error();
    auto folder = make_fresh(top.get());
    if (!folder) return folder.error();
    return StagingArea(std::move(top), std::move(*folder));
}

StagingArea::~StagingArea() { remove_folder(); }

// Only while the name still holds this very folder: a later run's staging
// folder (the launcher starting again) is not this one's to remove. The
// handle stays open, so members running meanwhile fail rather than touch a
// closed handle.
void StagingArea::remove_folder() const {
    if (!folder_) return;
    EntryStatus ours;
    EntryStatus there;
    if (platform::status_of(folder_.get(), ours) != 0) return;
    if (platform::status_at(top_.get(), STAGING_NAME, false, there) != 0) return;
    if (!there.is_folder() || there.identity != ours.identity) return;
    remove_leftovers(top_.get());
}

FsResult<platform::UniqueFile> StagingArea::create(const std::string& id) const {
    platform::UniqueFile file;
    if (const int error = platform::create_new_file(folder_.get(), id, file); error != 0)
        return failure(FsAction::create, id, error);
    return file;
}

FsResult<platform::UniqueFile> StagingArea::open_for_writing(const std::string& id) const {
    platform::UniqueFile file;
    if (const int error = platform::open_for_writing(folder_.get(), id, file); error != 0)
        return failure(FsAction::open, id, error);
    return file;
}

FsStatus StagingArea::remove(const std::string& id) const {
    const int error = platform::remove_entry(folder_.get(), id, platform::EntryKind::file);
    if (error != 0 && error != ENOENT) return failure(FsAction::remove, id, error);
    return FsDone{};
}

FsStatus StagingArea::move_out(const std::string& id, platform::NativeFile folder, const std::string& name) const {
    if (const int error = platform::move_entry_new(folder_.get(), id, folder, name); error != 0)
        return failure(FsAction::create, name, error);
    return FsDone{};
}

FsResult<std::uint64_t> StagingArea::available_bytes() const {
    std::uint64_t bytes = 0;
    if (const int error = platform::available_bytes(folder_.get(), bytes); error != 0)
        return failure(FsAction::read, STAGING_NAME, error);
    return bytes;
}

}  // namespace razorezi
