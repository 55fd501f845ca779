/*
 * Resolves a path one component at a time from the share's descriptor, following symbolic links
 * itself so that the share's boundary holds at each step. The walk keeps the resolved names,
 * descriptors for the current object and its parent, and above_, the number of levels it stands
 * above the share folder. follow feeds components to step, which may put a link's target at the
 * front of the queue. finish moves the descriptors into a Location, so it comes last.
 */
#include "store/share_walk.hpp"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "store/share_path.hpp"

namespace razorezi {

namespace {

// Links followed in one resolution before it counts as a loop.
constexpr int MAX_LINKS = 40;

// With O_PATH and O_NOFOLLOW together, a link is opened as itself, which lets step see it and read
// its target.
constexpr int PATH_FLAGS = O_PATH | O_NOFOLLOW | O_CLOEXEC;

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

}  // namespace

ShareWalk::ShareWalk(const Share& share) : share_(share) { stand_at_share_folder(); }

// The path reported is what was resolved so far, without the component that failed.
FsError ShareWalk::refused(int code) const { return FsError{code, FsAction::resolve, joined(resolved_)}; }

void ShareWalk::stand_at_share_folder() {
    resolved_.clear();
    parent_.reset();
    // The walk takes its own duplicate, since current_ is later moved and closed while the share's
    // descriptor must stay open. links_ is left alone, so the link limit spans restarts.
    current_.reset(::fcntl(share_.root_fd(), F_DUPFD_CLOEXEC, 0));
    if (current_) ::fstat(current_.get(), &status_);
    above_ = 0;
}

FsStatus ShareWalk::follow(std::deque<std::string> pending) {
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (auto done = step(std::move(part), pending); !done) return done;
    }
    return FsDone{};
}

FsStatus ShareWalk::step(std::string part, std::deque<std::string>& pending) {
    if (part.empty() || part == ".") return FsDone{};
    if (part == "..") return climb();
    // This comes before the checks on current_, because above the share folder no descriptor is
    // held.
    if (above_ > 0) return come_back(part);
    if (missing_) {
        // Below a missing folder nothing exists and nothing has a parent.
        resolved_.push_back(std::move(part));
        parent_.reset();
        return FsDone{};
    }
    if (!current_) return refused(ENOENT);
    if (!S_ISDIR(status_.st_mode)) return refused(ENOTDIR);
    UniqueFd next(::openat(current_.get(), part.c_str(), PATH_FLAGS));
    // A first missing name is no error: it keeps its parent, so a Location can describe an entry
    // yet to exist. If only "a" exists, "a/b" has a as parent and "a/b/c" has none.
    if (!next) {
        if (errno != ENOENT) return refused(errno);
        missing_ = true;
        resolved_.push_back(std::move(part));
        parent_ = std::move(current_);
        return FsDone{};
    }
    struct stat next_status {};
    if (::fstat(next.get(), &next_status) != 0) return refused(errno);
    // The link's name is not added and current_ stays on the folder holding it, which is where a
    // relative target starts.
    if (S_ISLNK(next_status.st_mode)) return follow_link(next, pending);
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
        // The count stops at the filesystem root, where ".." stays put: for a share at /srv/files,
        // three climbs from the share folder give 1, 2, 2.
        if (above_ < share_.components().size()) ++above_;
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
    const auto& share = share_.components();
    // With components srv, files and above_ at 2, the next name must be srv (index 0), then files
    // (index 1).
    if (part != share[share.size() - above_]) return refused(EXDEV);
    if (--above_ == 0) stand_at_share_folder();
    return FsDone{};
}

FsStatus ShareWalk::follow_link(const UniqueFd& link, std::deque<std::string>& pending) {
    if (++links_ > MAX_LINKS) return refused(ELOOP);
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(link.get(), "", target, sizeof target);
    if (length < 0) return refused(errno);
    // A result that fills the buffer may have been cut short, so it is refused instead of
    // followed.
    if (length == 0 || static_cast<std::size_t>(length) >= sizeof target) return refused(ENOENT);
    const std::string_view text(target, static_cast<std::size_t>(length));
    if (text[0] == '/') {
        resolved_.clear();
        parent_.reset();
        current_.reset();
        // An absolute target starts at the filesystem root, as many levels up as the share has
        // components. For a share at /srv/files, /srv/files/a passes through srv and files before
        // a is opened.
        above_ = share_.components().size();
        if (above_ == 0) stand_at_share_folder();
    }
    const auto parts = split_components(text, false);
    // The target goes ahead of what was still waiting: a link to x/y with z pending leaves x, y,
    // z.
    pending.insert(pending.begin(), parts.begin(), parts.end());
    return FsDone{};
}

// Opens the resolved folders again from the share's descriptor after "..";
// each of them was a real folder a moment ago, so no link is followed.
FsStatus ShareWalk::reopen() {
    // The names are moved out first because standing at the share folder clears resolved_, which
    // the loop then refills.
    const std::vector<std::string> names = std::move(resolved_);
    stand_at_share_folder();
    for (const auto& name : names) {
        UniqueFd next(::openat(current_.get(), name.c_str(), PATH_FLAGS | O_DIRECTORY));
        if (!next) return refused(errno == ELOOP ? EXDEV : errno);
        resolved_.push_back(name);
        parent_ = std::move(current_);
        current_ = std::move(next);
    }
    if (::fstat(current_.get(), &status_) != 0) return refused(errno);
    return FsDone{};
}

FsResult<Location> ShareWalk::finish() {
    if (above_ > 0) return refused(EXDEV);
    if (!within_path_limits(share_.components(), resolved_)) return refused(ENAMETOOLONG);
    Location location;
    location.path = joined(resolved_);
    location.name = resolved_.empty() ? std::string() : resolved_.back();
    location.parent = std::move(parent_);
    // For a missing entry the Location keeps its default object and status.
    if (!missing_) {
        location.object = std::move(current_);
        location.status = status_;
    }
    return location;
}

}  // namespace razorezi
