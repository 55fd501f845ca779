#include "uploads/upload_store.hpp"

#include <algorithm>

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

}  // namespace

UploadStore::UploadStore(const Share& share, UploadFolder folder)
    : share_(share), folder_(std::move(folder)), stamp_(upload_time_stamp_now()) {}

UploadStore::~UploadStore() { abandon_part(); }

void UploadStore::begin_part(const std::string& filename) {
    // Creating only a new file never writes through a planted link.
    const auto create_new = [this](platform::NativeFile folder, const std::string& name) -> FsStatus {
        if (const int error = platform::create_new_file(folder, name, file_); error != 0)
            return FsError{error, FsAction::create, name};
        return FsDone{};
    };
    auto placed = place_file(share_, folder_, filename, stamp_, create_new);
    if (!placed) throw FsFailure(placed.error());
    part_folder_ = std::move(placed->folder);
    part_name_ = std::move(placed->name);
    entry_ = std::move(placed->path);  // the reply names the file this request stored, counter included
    made_for_part_ = std::move(placed->made);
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
