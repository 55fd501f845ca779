#include "share/share_walk.hpp"

#include <cerrno>

#include "platform/folder_ops.hpp"
#include "share/share_path.hpp"

namespace razorezi {

namespace {

// Links followed in one resolution before it counts as a loop.
constexpr int MAX_LINKS = 40;

}  // namespace

FsStatus ShareWalk::step(std::string part, std::deque<std::string>& pending) {
    if (part.empty() || part == ".") return FsDone{};
    if (part == "..") return climb();
    if (above_ > 0) return come_back(part);
    if (missing_) {
        // Below a missing folder nothing exists and nothing has a parent.
        resolved_.push_back(std::move(part));
        parent_.reset();
        return FsDone{};
    }
    if (!current_) return refused(ENOENT);
    if (!status_.is_folder()) return refused(ENOTDIR);
    platform::UniqueFile next;
    if (const int error = platform::open_entry(current_.get(), part, next); error != 0) {
        if (error != ENOENT) return refused(error);
        missing_ = true;
        resolved_.push_back(std::move(part));
        parent_ = std::move(current_);
        return FsDone{};
    }
    EntryStatus next_status;
    if (const int error = platform::status_of(next.get(), next_status); error != 0) return refused(error);
    if (next_status.is_link()) return follow_link(next, pending);
    resolved_.push_back(std::move(part));
    parent_ = std::move(current_);
    current_ = std::move(next);
    status_ = next_status;
    return FsDone{};
}

// ".." of the text a link holds. Cut short by a missing component, it would
// reach past what exists; the kernel refuses that, and so does the walk.
FsStatus ShareWalk::climb() {
    if (missing_) return refused(ENOENT);
    if (above_ > 0 || resolved_.empty()) {
        if (above_ < share_components_.size()) ++above_;
        resolved_.clear();
        parent_.reset();
        current_.reset();
        return FsDone{};
    }
    resolved_.pop_back();
    return reopen();
}

// Above the share folder, only the share folder's own path leads back in.
FsStatus ShareWalk::come_back(const std::string& part) {
    const auto& share = share_components_;
    if (part != share[share.size() - above_]) return refused(EXDEV);
    if (--above_ == 0) stand_at_share_folder();
    return FsDone{};
}

FsStatus ShareWalk::follow_link(const platform::UniqueFile& link, std::deque<std::string>& pending) {
    if (++links_ > MAX_LINKS) return refused(ELOOP);
    std::string text;
    if (const int error = platform::read_link(link.get(), text); error != 0) return refused(error);
    if (text[0] == '/') {
        resolved_.clear();
        parent_.reset();
        current_.reset();
        above_ = share_components_.size();
        if (above_ == 0) stand_at_share_folder();
    }
    const auto parts = split_components(text, false);
    pending.insert(pending.begin(), parts.begin(), parts.end());
    return FsDone{};
}

// Opens the resolved folders again from the share's handle after "..";
// each of them was a real folder a moment ago, so no link is followed.
FsStatus ShareWalk::reopen() {
    const std::vector<std::string> names = std::move(resolved_);
    stand_at_share_folder();
    for (const auto& name : names) {
        platform::UniqueFile next;
        if (const int error = platform::open_entry(current_.get(), name, next); error != 0) return refused(error);
        if (const int error = platform::status_of(next.get(), status_); error != 0) return refused(error);
        if (!status_.is_folder()) return refused(status_.is_link() ? EXDEV : ENOTDIR);
        resolved_.push_back(name);
        parent_ = std::move(current_);
        current_ = std::move(next);
    }
    return FsDone{};
}

}  // namespace razorezi
