/*
 * Holds one file handle and closes it through close_file when it is replaced or the owner is
 * destroyed. NO_FILE marks the empty state that a move or release() leaves behind, so a moved-from
 * owner closes nothing.
 */
#pragma once

#include <utility>

#include "platform/native_file.hpp"

namespace razorezi::platform {

// Move-only owner of a file (a descriptor, a HANDLE); closes it on destruction.
class UniqueFile {
public:
    UniqueFile() = default;
    explicit UniqueFile(NativeFile file) : file_(file) {}
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;
    UniqueFile(UniqueFile&& other) noexcept : file_(std::exchange(other.file_, NO_FILE)) {}
    UniqueFile& operator=(UniqueFile&& other) noexcept {
        if (this != &other) reset(std::exchange(other.file_, NO_FILE));
        return *this;
    }
    ~UniqueFile() { reset(); }

    NativeFile get() const { return file_; }
    explicit operator bool() const { return is_open(file_); }
    // The caller must close what this returns.
    NativeFile release() { return std::exchange(file_, NO_FILE); }
    // `file` must not be the handle already held: it would be closed and then kept.
    void reset(NativeFile file = NO_FILE) {
        if (is_open(file_)) close_file(file_);
        file_ = file;
    }

private:
    NativeFile file_ = NO_FILE;
};

}  // namespace razorezi::platform
