#include "share/share_walk.hpp"

#include <cerrno>

#include "platform/folder_ops.hpp"
#include "platform/path_text.hpp"
#include "share/share_path.hpp"

namespace razorezi {

namespace {

// The components of `path` below the share folder's, or nullopt when the
// path does not lie inside it. Names compare as Windows compares them.
std::optional<std::vector<std::string>> inside_share(const std::string& path, const std::vector<std::string>& share) {
    auto parts = split_components(path, true);
    if (parts.size() < share.size()) return std::nullopt;
    for (std::size_t i = 0; i < share.size(); ++i) {
        if (!platform::same_name(parts[i], share[i])) return std::nullopt;
    }
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(share.size()));
    return parts;
}

bool same_names(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!platform::same_name(a[i], b[i])) return false;
    }
    return true;
}

}  // namespace

// Windows opens the name from the folder the walk holds and follows a link
// there (a symbolic link or junction, however many deep); the walk then asks
// the system where the handle it got lies. Anywhere outside the share
// refuses; anywhere else than the name's own place means a link was
// followed, and the walk stands there instead, reopened from the share's
// handle. Checking where every step landed, rather than whether it met a
// link, also holds where links are not reported as such (wine).
FsStatus ShareWalk::step(std::string part, std::deque<std::string>&) {
    if (part.empty() || part == ".") return FsDone{};
    if (part == "..") return climb();
    if (missing_) {
        // Below a missing folder nothing exists and nothing has a parent.
        resolved_.push_back(std::move(part));
        parent_.reset();
        return FsDone{};
    }
    if (!current_) return refused(ENOENT);
    if (!status_.is_folder()) return refused(ENOTDIR);
    resolved_.push_back(std::move(part));
    platform::UniqueFile next;
    if (const int error = platform::open_entry_followed(current_.get(), resolved_.back(), next); error != 0) {
        if (error != ENOENT) return refused(error);
        missing_ = true;  // nothing there, or a link to nothing
        parent_ = std::move(current_);
        return FsDone{};
    }
    std::string where;
    EntryStatus next_status;
    if (const int error = platform::final_path(next.get(), where); error != 0) return refused(error);
    if (const int error = platform::status_of(next.get(), next_status); error != 0) return refused(error);
    auto inside = inside_share(where, share_components_);
    if (!inside) return refused(EXDEV);
    if (same_names(*inside, resolved_)) {
        resolved_ = std::move(*inside);  // the names as the folder spells them
        parent_ = std::move(current_);
        current_ = std::move(next);
        status_ = next_status;
        return FsDone{};
    }
    resolved_ = std::move(*inside);
    if (auto reopened = reopen(); !reopened) return reopened;
    if (status_.identity != next_status.identity) return refused(EXDEV);  // swapped meanwhile
    return FsDone{};
}

// Only a resolved path can hold ".." here (a client's path is normalised as
// text first), and it never climbs above the share folder.
FsStatus ShareWalk::climb() {
    if (missing_) return refused(ENOENT);
    if (resolved_.empty()) return refused(EXDEV);
    resolved_.pop_back();
    return reopen();
}

// Opens the resolved names again from the share's handle; each was a real
// folder or file a moment ago, so meeting a link now means a swap.
FsStatus ShareWalk::reopen() {
    const std::vector<std::string> names = std::move(resolved_);
    stand_at_share_folder();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!status_.is_folder()) return refused(ENOTDIR);
        platform::UniqueFile next;
        if (const int error = platform::open_entry(current_.get(), names[i], next); error != 0) return refused(error);
        if (const int error = platform::status_of(next.get(), status_); error != 0) return refused(error);
        if (status_.is_link()) return refused(EXDEV);
        resolved_.push_back(names[i]);
        parent_ = std::move(current_);
        current_ = std::move(next);
    }
    return FsDone{};
}

}  // namespace razorezi
