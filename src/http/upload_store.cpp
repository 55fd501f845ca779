#include "http/upload_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "http/upload_names.hpp"

namespace razorezi {

namespace {

// A file-system failure in the form "[Errno 2] No such file or directory: 'name'".
std::runtime_error fs_error(int error, std::string_view name) {
    return std::runtime_error("[Errno " + std::to_string(error) + "] " + std::strerror(error) + ": '" +
                              std::string(name) + "'");
}

bool inside(const std::filesystem::path& location, const std::filesystem::path& root) {
    auto at = location.begin();
    for (const auto& part : root) {
        if (at == location.end() || *at != part) return false;
        ++at;
    }
    return true;
}

// Where an open folder really is, links resolved by the kernel; the check
// holds for the folder itself even if its path changes afterwards.
void require_inside(int folder_fd, const std::filesystem::path& share, std::string_view name) {
    std::error_code ec;
    const auto real = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder_fd), ec);
    if (ec || !inside(real, share)) throw fs_error(EACCES, name);
}

UniqueFd open_folder(int parent_fd, const std::string& name) {
    UniqueFd folder(::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) throw fs_error(errno, name);
    return folder;
}

// Creates `name` in `folder_fd` unless something holds it already; O_NOFOLLOW
// with O_EXCL never writes through a planted link. Returns the free name.
UniqueFd create_free_file(int folder_fd, const std::string& name, std::string& used_name) {
    for (unsigned long counter = 0;; ++counter) {
        used_name = counter == 0 ? name : collision_name(name, counter);
        UniqueFd file(::openat(folder_fd, used_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               0666));
        if (file) return file;
        if (errno != EEXIST) throw fs_error(errno, used_name);
    }
}

std::string join_relative(const std::string& folder, const std::vector<std::string>& components, std::size_t count) {
    std::string joined = folder;
    for (std::size_t i = 0; i < count; ++i) {
        if (!joined.empty()) joined += '/';
        joined += components[i];
    }
    return joined;
}

}  // namespace

UploadStore::UploadStore(std::filesystem::path share, std::string folder, std::string sent_prefix)
    : share_(std::move(share)), folder_(std::move(folder)), sent_prefix_(std::move(sent_prefix)) {}

// Opens (creating as needed) every folder before the final component. Each
// one is checked to lie inside the share before anything is created in it,
// so a link planted in the share cannot carry an upload outside, even if it
// appears between two steps.
UniqueFd UploadStore::open_destination_folder(const std::vector<std::string>& components) const {
    const std::size_t folder_count = components.size() - 1;
    UniqueFd current(::open(share_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current) throw fs_error(errno, "");
    require_inside(current.get(), share_, "");
    std::string walked;
    auto step_into = [&](const std::string& name, bool create) {
        if (create && ::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) throw fs_error(errno, name);
        current = open_folder(current.get(), name);
        walked += walked.empty() ? name : "/" + name;
        require_inside(current.get(), share_, walked);
    };
    std::string_view rest = folder_;
    while (!rest.empty()) {  // the open folder exists already: never created here
        const auto slash = rest.find('/');
        step_into(std::string(rest.substr(0, slash)), false);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    for (std::size_t i = 0; i < folder_count; ++i) step_into(components[i], true);
    return current;
}

void UploadStore::begin_part(const std::string& filename) {
    const auto components = storage_components(strip_folder_prefix(filename, sent_prefix_), upload_time_stamp_now());
    entry_ = join_relative(folder_, components, components.size());
    if (entry_.find('\0') != std::string::npos) throw std::runtime_error("embedded null byte");
    const UniqueFd folder = open_destination_folder(components);
    std::string used_name;
    file_ = create_free_file(folder.get(), components.back(), used_name);
}

void UploadStore::part_data(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw fs_error(errno, entry_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void UploadStore::end_part() {
    const int fd = file_.release();
    if (::close(fd) != 0 && errno != EINTR) throw fs_error(errno, entry_);
    saved_.push_back(entry_);
}

}  // namespace razorezi
