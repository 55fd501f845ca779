#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "platform/unique_file.hpp"

namespace razorezi {

// The temporary file could not be created.
struct TempFileError : std::system_error {
    using std::system_error::system_error;
};

// A uniquely named file only this user may read, in the temporary folder
// ($TMPDIR, else /tmp, on POSIX systems; the user's own on Windows),
// closed and then removed when the owner goes, whatever way it goes.
// Move-only: the file goes with the last owner.
class TempFile {
public:
    // Throws TempFileError when the file cannot be created.
    explicit TempFile(std::string_view suffix);
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    platform::NativeFile fd() const { return fd_.get(); }
    const platform::UniqueFile& handle() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    void remove();

    std::string path_;
    platform::UniqueFile fd_;
};

}  // namespace razorezi
