#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/unique_file.hpp"
#include "share/fs_error.hpp"
#include "share/share.hpp"

namespace razorezi {

// The staging folder of one share (staging_folder.hpp): uploads in progress
// live in it as files named by their ids, written at any offset, and leave
// it by a rename into the share that never replaces anything. The folder
// exists only while it holds an upload, so the share looks untouched
// between uploads: it is made for the first file and removed with the
// last. Every step acts relative to held handles. What a crashed run left
// under the folder's name is removed at opening, and the folder goes with
// this object. Thread-safe.
class StagingArea {
public:
    // Removes whatever holds the staging folder's name at the share's top
    // (a folder with all it holds; a link as the link itself).
    static FsResult<std::unique_ptr<StagingArea>> open(const Share& share);

    explicit StagingArea(platform::UniqueFile top);
    StagingArea(const StagingArea&) = delete;
    StagingArea& operator=(const StagingArea&) = delete;
    ~StagingArea();

    // A new empty file `id`, open for writing; the folder is made first
    // when there is none.
    FsResult<platform::UniqueFile> create(const std::string& id);
    // The file `id`, open for writing at any offset.
    FsResult<platform::UniqueFile> open_for_writing(const std::string& id) const;
    // Removes the file `id` (one already gone is no failure), and the
    // folder with it when it was the last.
    FsStatus remove(const std::string& id);
    // Moves the file `id` to `name` in `folder` unless that name is taken
    // (EEXIST, nothing moved); the folder goes when it was the last file.
    FsStatus move_out(const std::string& id, platform::NativeFile folder, const std::string& name);
    // The bytes still free for writing on the share's volume.
    FsResult<std::uint64_t> available_bytes() const;

    // Removes the folder with everything in it, unless a later run has made
    // its own meanwhile; creating files fails from then on.
    void remove_folder();

private:
    FsStatus make_folder_locked();
    void remove_if_empty_locked();
    bool folder_is_ours_locked() const;

    mutable std::mutex mutex_;
    platform::UniqueFile top_;     // the share folder
    platform::UniqueFile folder_;  // the staging folder in it, while there is one
    bool closed_ = false;
};

}  // namespace razorezi
