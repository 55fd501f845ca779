#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/unique_file.hpp"

namespace razorezi::platform {

// Whole-file steps by path and by handle. Every call returns 0 or an errno
// value (translated from the system's own code on Windows).

// Writes all of `bytes` at the file's position.
int write_all(NativeFile file, std::string_view bytes);

// Writes all of `bytes` at `offset`, leaving the position alone.
int write_at(NativeFile file, std::string_view bytes, std::uint64_t offset);

// Closes `file`, reporting a failure the system saves for the close.
int close_reporting(UniqueFile& file);

// An existing file by its absolute path, for reading.
int open_path_for_reading(const std::string& path, UniqueFile& out);

// A new file by its absolute path (never an existing one), for writing,
// readable by others.
int create_path(const std::string& path, UniqueFile& out);

// Renames `from` to `to`, replacing what `to` names.
int replace_path(const std::string& from, const std::string& to);

// Removes the file `path`.
int remove_path(const std::string& path);

// A new file only this user may read, in the system's temporary folder, its
// name ending in `suffix`; `path` receives its path.
int create_temp_file(std::string_view suffix, std::string& path, UniqueFile& out);

// A buffered stdio stream over a second handle of `file`, read and write,
// positioned at the file's start; nullptr (errno set) on failure. The
// caller closes it with fclose; `file` stays open.
std::FILE* open_stream(NativeFile file);

// The position of a stdio stream and a move of it, with 64-bit offsets.
std::int64_t stream_tell(std::FILE* stream);
int stream_seek(std::FILE* stream, std::int64_t offset, int origin);

// A C runtime descriptor of `file`, at the file's start, for libraries that
// read through one (libvips): the file's own descriptor on POSIX systems, a
// second handle wrapped for the runtime on Windows, closed with this object.
// Throws std::system_error when it cannot be made.
class RuntimeDescriptor {
public:
    explicit RuntimeDescriptor(NativeFile file);
    RuntimeDescriptor(const RuntimeDescriptor&) = delete;
    RuntimeDescriptor& operator=(const RuntimeDescriptor&) = delete;
    ~RuntimeDescriptor();

    int get() const { return descriptor_; }

private:
    int descriptor_ = -1;
    bool owned_ = false;
};

// Tells the system that `file` will be read from start to end.
void advise_sequential(NativeFile file);

}  // namespace razorezi::platform
