#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/native_file.hpp"

namespace razorezi {

// A member that outgrew the 32-bit size fields while it was packed without
// the ZIP64 extra field; the archive has to be written again with it in
// ZIP64 form.
struct Zip64Needed : std::runtime_error {
    explicit Zip64Needed(std::size_t member_index)
        : std::runtime_error("member grew past 4 GiB while packed"), index(member_index) {}
    std::size_t index;
};

// Where a member's bytes come from.
class MemberSource {
public:
    virtual ~MemberSource() = default;
    // Fills up to `size` bytes; 0 at the end. Throws on a read failure.
    virtual std::size_t read(char* dest, std::size_t size) = 0;
};

struct MemberInfo {
    std::time_t mtime = 0;
    std::uint64_t expected_size = 0;  // as seen before packing; the content may still grow
    bool force_zip64 = false;
};

// MS-DOS date and time (local time) of `mtime`, clamped to the range the
// format can hold: 1980-01-01 00:00:00 to 2107-12-31 23:59:58.
std::uint32_t dos_date_time(std::time_t mtime);

// The most an archive written by ZipWriter can take on disk when its
// `members` hold `content` bytes in all and their names `name_bytes`,
// whatever the content: deflate adds little more than its block framing to
// data that does not compress, and each member adds its headers, with their
// ZIP64 fields, to the file and to the central directory.
std::uint64_t zip_size_bound(std::uint64_t content, std::uint64_t members, std::uint64_t name_bytes);

// Writes a ZIP archive into an open file with minizip. Every member uses the
// deflate method; content that does not compress takes level 0 (stored
// deflate blocks, close to disk speed), the rest level 1. Non-ASCII names
// carry the UTF-8 flag; ZIP64 is used where a size, offset or count needs it.
class ZipWriter {
public:
    // `fd` stays owned by the caller and must outlive the writer.
    explicit ZipWriter(platform::NativeFile fd);
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;
    ~ZipWriter();

    // Adds one member; throws Zip64Needed when it grows past the limit
    // without force_zip64, std::runtime_error on other failures.
    void add(const std::string& name, const MemberInfo& info, MemberSource& source);
    // Adds at most `size` bytes of the open regular file `fd` (read from
    // where it stands) under `name`: fewer when it ends sooner.
    void add_file(platform::NativeFile fd, std::time_t mtime, std::uint64_t size, const std::string& name, bool force_zip64 = false);
    // Writes the central directory and flushes; the writer is done afterwards.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::size_t members_ = 0;
};

}  // namespace razorezi
