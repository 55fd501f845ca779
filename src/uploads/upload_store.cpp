#include "uploads/upload_store.hpp"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "uploads/made_folders.hpp"
#include "uploads/upload_names.hpp"
#include "platform/file_io.hpp"
#include "platform/folder_ops.hpp"
#include "platform/path_text.hpp"

namespace razorezi {

namespace {

[[noreturn]] void fail(FsAction action, const std::string& name, int code) {
    throw FsFailure(FsError{code, action, name});
}

// Creates `name` in `folder` unless something holds it already; creating
// only a new file never writes through a planted link. Returns the free name.
platform::UniqueFile create_free_file(platform::NativeFile folder, const std::string& name, std::string& used_name) {
    for (unsigned long counter = 0;; ++counter) {
        used_name = counter == 0 ? name : collision_name(name, counter);
        platform::UniqueFile file;
        const int error = platform::create_new_file(folder, used_name, file);
        if (error == 0) return file;
        if (error != EEXIST) fail(FsAction::create, used_name, error);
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
    : share_(share), folder_(std::move(folder)), sent_prefix_(std::move(sent_prefix)), stamp_(upload_time_stamp_now()) {}

UploadStore::~UploadStore() { abandon_part(); }

void UploadStore::begin_part(const std::string& filename) {
    const auto components = storage_components(strip_folder_prefix(filename, sent_prefix_), stamp_);
    entry_ = join_relative(folder_, components);
    if (entry_.find('\0') != std::string::npos) throw std::runtime_error("embedded null byte");
    const std::vector<std::string> folders(components.begin(), components.end() - 1);
    made_for_part_.clear();
    auto folder = share_.make_folders(folder_, folders, made_for_part_);
    if (!folder) throw FsFailure(folder.error());
    file_ = create_free_file(folder->get(), components.back(), part_name_);
    part_folder_ = std::move(*folder);
    // The reply names the file this request stored, counter included.
    entry_ = join_relative(join_relative(folder_, folders), {part_name_});
}

void UploadStore::part_data(std::string_view bytes) {
    if (const int error = platform::write_all(file_.get(), bytes); error != 0) fail(FsAction::write, entry_, error);
}

void UploadStore::end_part() {
    part_folder_.reset();
    if (const int error = platform::close_reporting(file_); error != 0) fail(FsAction::write, entry_, error);
    made_for_part_.clear();
    // Reported as the system writes paths: with backslashes on Windows.
    std::string reported = entry_;
    std::replace(reported.begin(), reported.end(), '/', platform::PATH_SEPARATOR);
    saved_.push_back(std::move(reported));
}

void UploadStore::abandon_part() {
    if (file_) {
        file_.reset();
        platform::remove_entry(part_folder_.get(), part_name_, platform::EntryKind::file);
        part_folder_.reset();
    }
    remove_unfinished_folders();
}

// A folder that holds anything (a file this part began, or what another
// request put there) stays, and so does every folder above it.
void UploadStore::remove_unfinished_folders() {
    if (file_) return;  // the part's own file is still there
    remove_made_folders(share_, made_for_part_);
    made_for_part_.clear();
}

}  // namespace razorezi
