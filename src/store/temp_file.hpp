#pragma once

#include <string>
#include <string_view>

#include "store/unique_fd.hpp"

namespace razorezi {

// A uniquely named 0600 file in the temporary folder ($TMPDIR, else /tmp),
// closed and then removed when the owner goes, whatever way it goes.
class TempFile {
public:
    // Throws std::system_error when the file cannot be created.
    explicit TempFile(std::string_view suffix);
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    UniqueFd fd_;
};

}  // namespace razorezi
