#include "share/share_walk.hpp"

#include <cerrno>

#include "platform/folder_ops.hpp"
#include "share/share_path.hpp"
#include "share/staging_folder.hpp"

// What the walk does the same on every system; stepping through a name and
// following links differ, in posix/share_walk.cpp and win/share_walk.cpp.

namespace razorezi {

std::string joined_components(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

ShareWalk::ShareWalk(platform::NativeFile root, const std::vector<std::string>& share_components)
    : root_(root), share_components_(share_components) {
    stand_at_share_folder();
}

FsError ShareWalk::refused(int code) const { return FsError{code, FsAction::resolve, joined_components(resolved_)}; }

void ShareWalk::stand_at_share_folder() {
    resolved_.clear();
    parent_.reset();
    if (platform::duplicate(root_, current_) == 0) platform::status_of(current_.get(), status_);
    above_ = 0;
}

FsStatus ShareWalk::follow(std::deque<std::string> pending) {
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (auto done = step(std::move(part), pending); !done) return done;
        if (in_staging_folder()) return refused(ENOENT);
    }
    return FsDone{};
}

// The one rule that keeps uploads in progress out of the share: whatever
// way a path takes (a link included), it names nothing once it stands in
// the staging folder at the share folder's top.
bool ShareWalk::in_staging_folder() const {
    return above_ == 0 && !resolved_.empty() && platform::same_name(resolved_.front(), STAGING_FOLDER);
}

FsResult<Location> ShareWalk::finish() {
    if (above_ > 0) return refused(EXDEV);
    if (!within_path_limits(share_components_, resolved_)) return refused(ENAMETOOLONG);
    Location location;
    location.path = joined_components(resolved_);
    location.name = resolved_.empty() ? std::string() : resolved_.back();
    location.parent = std::move(parent_);
    if (!missing_) {
        location.object = std::move(current_);
        location.status = status_;
    }
    return location;
}

}  // namespace razorezi
