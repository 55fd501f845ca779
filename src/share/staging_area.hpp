#pragma once

#include <cstdint>
#include <string>

#include "platform/unique_file.hpp"
#include "share/fs_error.hpp"
#include "share/share.hpp"

namespace razorezi {

// The staging folder of one share (staging_folder.hpp), held open: uploads
// in progress live in it as files named by their ids, written at any
// offset, and leave it by a rename into the share that never replaces
// anything. Every step acts relative to the folder's handle. The folder
// found at opening (what a crashed run left) is removed first, and the
// folder is removed again with this object. Thread-safe: every member is
// const, and the system orders the steps.
class StagingArea {
public:
    // Removes whatever holds the staging folder's name at the share's top
    // (a link only as a link) and makes the folder afresh.
    static FsResult<StagingArea> open(const Share& share);

    StagingArea(StagingArea&&) = default;
    StagingArea& operator=(StagingArea&&) = delete;
    StagingArea(const StagingArea&) = delete;
    StagingArea& operator=(const StagingArea&) = delete;
    ~StagingArea();

    // A new empty file `id`, open for writing.
    FsResult<platform::UniqueFile> create(const std::string& id) const;
    // The file `id`, open for writing at any offset.
    FsResult<platform::UniqueFile> open_for_writing(const std::string& id) const;
    // Removes the file `id`; a file already gone is no failure.
    FsStatus remove(const std::string& id) const;
    // Moves the file `id` to `name` in `folder` unless that name is taken
    // (EEXIST, nothing moved).
    FsStatus move_out(const std::string& id, platform::NativeFile folder, const std::string& name) const;
    // The bytes still free for writing on the share's volume.
    FsResult<std::uint64_t> available_bytes() const;

    // Removes the folder with everything in it; later steps fail (ENOENT).
    void remove_folder() const;

private:
    StagingArea(platform::UniqueFile top, platform::UniqueFile folder);

    platform::UniqueFile top_;     // the share folder
    platform::UniqueFile folder_;  // the staging folder in it, open for creating files
};

}  // namespace razorezi
