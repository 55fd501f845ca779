/*
 * Creates a uniquely named temporary file and ties its removal to the owning object; an empty path
 * marks an object with nothing to remove.
 */
#include "store/temp_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace razorezi {

namespace {

std::string temp_folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

// The path starts as a template whose six X's are overwritten in place; the suffix length tells
// mkostemps where they end.
TempFile::TempFile(std::string_view suffix) : path_(temp_folder() + "/razorezi-XXXXXX" + std::string(suffix)) {
    // mkstemps creates the file exclusively with mode 0600.
    fd_.reset(::mkostemps(path_.data(), static_cast<int>(suffix.size()), O_CLOEXEC));
    if (!fd_) throw TempFileError(errno, std::generic_category(), "cannot create a temporary file");
}

// Emptying the other path matters: its destructor would otherwise unlink the file now owned here.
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
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

}  // namespace razorezi
