#include "http/upload_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "http/upload_names.hpp"

namespace razorezi {

namespace {

[[noreturn]] void fail(FsAction action, const std::string& name, int code = errno) {
    throw FsFailure(FsError{code, action, name});
}

// Creates `name` in `folder_fd` unless something holds it already; O_NOFOLLOW
// with O_EXCL never writes through a planted link. Returns the free name.
UniqueFd create_free_file(int folder_fd, const std::string& name, std::string& used_name) {
    for (unsigned long counter = 0;; ++counter) {
        used_name = counter == 0 ? name : collision_name(name, counter);
        UniqueFd file(::openat(folder_fd, used_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               0666));
        if (file) return file;
        if (errno != EEXIST) fail(FsAction::create, used_name);
    }
}

std::string join_relative(const std::string& folder, const std::vector<std::string>& components) {
    std::string joined = folder;
    for (const auto& component : components) {
        if (!joined.empty()) joined += '/';
        joined += component;
    }
    return joined;
}

}  // namespace

UploadStore::UploadStore(const Share& share, std::string folder, std::string sent_prefix)
    : share_(share), folder_(std::move(folder)), sent_prefix_(std::move(sent_prefix)) {}

UploadStore::~UploadStore() { remove_unfinished_folders(); }

void UploadStore::begin_part(const std::string& filename) {
    const auto components = storage_components(strip_folder_prefix(filename, sent_prefix_), upload_time_stamp_now());
    entry_ = join_relative(folder_, components);
    if (entry_.find('\0') != std::string::npos) throw std::runtime_error("embedded null byte");
    const std::vector<std::string> folders(components.begin(), components.end() - 1);
    made_for_part_.clear();
    auto folder = share_.make_folders(folder_, folders, made_for_part_);
    if (!folder) throw FsFailure(folder.error());
    std::string used_name;
    file_ = create_free_file(folder->get(), components.back(), used_name);
}

void UploadStore::part_data(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(FsAction::write, entry_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void UploadStore::end_part() {
    const int fd = file_.release();
    if (::close(fd) != 0 && errno != EINTR) fail(FsAction::write, entry_);
    made_for_part_.clear();
    saved_.push_back(entry_);
}

// Innermost first; a folder that holds anything (a file this part began, or
// what another request put there) stays, and so does every folder above it.
void UploadStore::remove_unfinished_folders() {
    if (file_) return;  // a part cut short keeps the bytes that arrived, and its folders
    for (auto it = made_for_part_.rbegin(); it != made_for_part_.rend(); ++it) {
        const auto location = share_.locate(*it);
        if (!location || !location->is_folder() || !location->parent) break;
        if (::unlinkat(location->parent.get(), location->name.c_str(), AT_REMOVEDIR) != 0) break;
    }
    made_for_part_.clear();
}

}  // namespace razorezi
