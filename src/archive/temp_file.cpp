/*
 * Ties a temporary file's life to its owner: the constructor creates it, and the destructor or an
 * assignment over it closes and removes it.
 */
#include "archive/temp_file.hpp"

#include <utility>

#include "platform/file_io.hpp"

namespace razorezi {

TempFile::TempFile(std::string_view suffix) {
    if (const int error = platform::create_temp_file(suffix, path_, fd_); error != 0)
        throw TempFileError(error, std::generic_category(), "cannot create a temporary file");
}

// An emptied path tells remove() that the source no longer has a file to delete.
TempFile::TempFile(TempFile&& other) noexcept : path_(std::exchange(other.path_, {})), fd_(std::move(other.fd_)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
        fd_ = std::move(other.fd_);
    }
    return *this;
}

TempFile::~TempFile() { remove(); }

void TempFile::remove() {
    fd_.reset();
    if (!path_.empty()) platform::remove_path(path_);
    path_.clear();
}

}  // namespace razorezi
