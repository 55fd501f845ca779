#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/native_file.hpp"
#include "share/fs_error.hpp"
#include "share/location.hpp"

namespace razorezi {

// Components joined with "/".
std::string joined_components(const std::vector<std::string>& parts);

// One resolution inside a share, component by component from the share's
// handle. It only ever opens a single name relative to a folder it holds,
// and never lets the system follow a link on its way unchecked: on POSIX
// systems links are read and followed here (".." in a target leaves the
// share only to come back along the share folder's own path); on Windows
// the system follows a link from the folder the walk holds, and the folder
// or file it reached must lie inside the share by its final path.
class ShareWalk {
public:
    // `root`: the share folder's handle; `share_components`: the share
    // folder's own path, component by component (links resolved).
    ShareWalk(platform::NativeFile root, const std::vector<std::string>& share_components);

    // Follows more components from where the walk stands.
    FsStatus follow(std::deque<std::string> pending);

    // Where the walk stands, handed over; the walk is spent afterwards.
    FsResult<Location> finish();

    // Where the walk stands now (no file when nothing is there) and whether
    // it is a folder.
    platform::NativeFile current() const { return current_.get(); }
    bool at_folder() const { return current_ && !missing_ && above_ == 0 && status_.is_folder(); }

private:
    FsStatus step(std::string part, std::deque<std::string>& pending);
    FsStatus climb();
    FsStatus come_back(const std::string& part);
    FsStatus follow_link(const platform::UniqueFile& link, std::deque<std::string>& pending);
    FsStatus reopen();
    bool in_staging_folder() const;
    void stand_at_share_folder();
    FsError refused(int code) const;

    const platform::NativeFile root_;
    const std::vector<std::string>& share_components_;
    std::vector<std::string> resolved_;
    platform::UniqueFile parent_;
    platform::UniqueFile current_;
    EntryStatus status_;
    std::size_t above_ = 0;  // levels above the share folder (inside a link's target)
    bool missing_ = false;
    int links_ = 0;
};

}  // namespace razorezi
