/*
 * Streams members into a ZIP archive through minizip, which works on a stdio stream opened over
 * the caller's descriptor. add() pulls blocks from a MemberSource, lets the first one decide the
 * compression level and passes them on; add_file() wraps a descriptor as such a source. finish()
 * must come last: it closes the archive, flushes the stream and, for very many members, rewrites
 * the end through the descriptor itself. zip_size_bound() works apart from the writer and gives
 * the space to reserve before packing starts.
 */
#include "archive/zip_writer.hpp"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "platform/clock.hpp"
#include "platform/entry_status.hpp"
#include "platform/file_io.hpp"
#include "platform/file_read.hpp"

namespace razorezi {

namespace {

constexpr std::size_t READ_BLOCK = 1 << 20;
constexpr std::size_t PROBE_BYTES = 64 * 1024;
constexpr std::size_t STDIO_BUFFER = 1 << 20;
// Stored deflate blocks add 5 bytes per 64 KiB, so a member stays clear of
// the 32-bit fields only with some room to spare.
constexpr std::uint64_t ZIP32_MEMBER_LIMIT = 0xFFFFFFFFull - 0xFFFFFFFFull / 256;
constexpr unsigned long UTF8_NAME_FLAG = 1u << 11;
constexpr int FAST_LEVEL = 1;
// Level 0 still makes a deflate stream, of uncompressed blocks, so the member's method stays
// Z_DEFLATED either way.
constexpr int STORED_BLOCKS_LEVEL = 0;

// True when nothing at all is left at `path` (deleted since it was listed);
// a dangling link is still there and stays a failure.
[[noreturn]] void fail_errno(const std::string& what) {
    // errno is read here, so no call that might change it may come between the failure and this
    // function.
    throw std::system_error(errno, std::generic_category(), what);
}

// minizip's file functions over a stdio stream of our descriptor.
voidpf open_stream(voidpf opaque, const void*, int) { return opaque; }
uLong read_stream(voidpf, voidpf stream, void* buf, uLong size) {
    return std::fread(buf, 1, size, static_cast<FILE*>(stream));
}
uLong write_stream(voidpf, voidpf stream, const void* buf, uLong size) {
    return std::fwrite(buf, 1, size, static_cast<FILE*>(stream));
}
ZPOS64_T tell_stream(voidpf, voidpf stream) {
    return static_cast<ZPOS64_T>(platform::stream_tell(static_cast<FILE*>(stream)));
}
long seek_stream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END : SEEK_SET;
    return platform::stream_seek(static_cast<FILE*>(stream), static_cast<std::int64_t>(offset), whence) == 0 ? 0 : -1;
}
// Leaves the stream open, because Impl owns it and finish() still has to flush it after zipClose.
int close_stream(voidpf, voidpf) { return 0; }
int error_stream(voidpf, voidpf stream) { return std::ferror(static_cast<FILE*>(stream)); }

bool is_ascii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Already-compressed content (phone photos and videos, archives) gains
// nothing from deflate: try the first block at the fast level.
int level_for(const char* data, std::size_t size) {
    if (size == 0) return FAST_LEVEL;
    const std::size_t probe = std::min(size, PROBE_BYTES);
    // packed goes in as the buffer's capacity and comes back as the compressed size; compressBound
    // makes the buffer large enough for content that grows.
    uLongf packed = compressBound(probe);
    std::vector<Bytef> out(packed);
    if (compress2(out.data(), &packed, reinterpret_cast<const Bytef*>(data), probe, FAST_LEVEL) != Z_OK)
        return FAST_LEVEL;
    // Deflate has to save at least a tenth. Of a full probe of 65,536 bytes, 58,982 packed bytes
    // still choose the fast level, while 58,983 choose stored blocks.
    return packed * 10 > probe * 9 ? STORED_BLOCKS_LEVEL : FAST_LEVEL;
}

// A file's bytes up to a limit, however much more it holds by now.
class FdSource final : public MemberSource {
public:
    FdSource(platform::NativeFile fd, std::uint64_t limit) : fd_(fd), left_(limit) {}
    std::size_t read(char* dest, std::size_t size) override {
        // The last read is cut to what the limit leaves: a limit of 1,500,000 with 1 MiB blocks
        // gives 1,048,576 bytes, then 451,424, then 0, which ends the member.
        if (left_ < size) size = static_cast<std::size_t>(left_);
        if (size == 0) return 0;
        const std::size_t got = platform::read_at(fd_, dest, size, offset_);
        left_ -= got;
        offset_ += got;
        return got;
    }

private:
    platform::NativeFile fd_;
    std::uint64_t left_;
    std::uint64_t offset_ = 0;
};

// Overflow yields the largest value instead of wrapping to a small one, which would make a huge
// selection look as if it fits the budget.
std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

std::uint64_t saturating_sum(std::initializer_list<std::uint64_t> terms) {
    std::uint64_t sum = 0;
    for (const std::uint64_t term : terms) {
        if (__builtin_add_overflow(sum, term, &sum)) return UINT64_MAX;
    }
    return sum;
}

// Lowest byte first, as ZIP stores its numbers: 0x06064b50 in 4 bytes becomes 50 4b 06 06. A value
// wider than the field loses its high bytes.
void put_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::uint64_t get_le(const unsigned char* data, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | data[i];
    return value;
}

void read_all_at(platform::NativeFile fd, unsigned char* dest, std::size_t size, std::uint64_t at) {
    if (platform::read_at(fd, reinterpret_cast<char*>(dest), size, at) != size)
        throw std::runtime_error("cannot read the archive's end");
}

// minizip writes the ZIP64 end records only for offsets past 4 GiB, not for
// member counts of 65,535 and more. Readers that trust the 16-bit count
// then lose members, so the end of such an archive is rewritten with them.
void add_zip64_end_records(platform::NativeFile fd, std::uint64_t member_count) {
    constexpr std::size_t EOCD_SIZE = 22;
    constexpr std::size_t LOCATOR_SIZE = 20;
    platform::EntryStatus status;
    if (const int error = platform::status_of(fd, status); error != 0)
        throw std::system_error(error, std::generic_category(), "cannot read the archive's size");
    const std::uint64_t end = status.size;
    if (end < EOCD_SIZE + LOCATOR_SIZE) throw std::runtime_error("archive too short");
    unsigned char tail[EOCD_SIZE + LOCATOR_SIZE];
    // The archive is closed without a comment, so the end record is exactly the last 22 bytes and
    // a locator, if there is one, fills the 20 before it.
    read_all_at(fd, tail, sizeof tail, end - sizeof tail);
    if (get_le(tail, 4) == 0x07064b50) return;  // the locator is already there
    const unsigned char* eocd = tail + LOCATOR_SIZE;
    if (get_le(eocd, 4) != 0x06054b50) throw std::runtime_error("archive end record not found");
    const std::uint64_t directory_size = get_le(eocd + 12, 4);
    const std::uint64_t directory_offset = get_le(eocd + 16, 4);
    // The new records start where the old end record stands and overwrite it; its copy follows
    // them, so 98 bytes are written and the file grows by 76.
    const std::uint64_t record_offset = end - EOCD_SIZE;

    std::string records;
    put_le(records, 0x06064b50, 4);  // ZIP64 end of central directory record
    // Size of the rest of this record, without its signature and this field: 2 + 2 + 4 + 4 + 4 * 8
    // = 44.
    put_le(records, 44, 8);
    put_le(records, 45, 2);
    put_le(records, 45, 2);
    put_le(records, 0, 4);
    put_le(records, 0, 4);
    put_le(records, member_count, 8);
    put_le(records, member_count, 8);
    put_le(records, directory_size, 8);
    put_le(records, directory_offset, 8);
    put_le(records, 0x07064b50, 4);  // its locator
    put_le(records, 0, 4);
    put_le(records, record_offset, 8);
    put_le(records, 1, 4);
    records.append(reinterpret_cast<const char*>(eocd), 8);  // signature and disk numbers
    // All ones in both 16-bit counts send readers to the ZIP64 record for the real number. The
    // directory's size, its offset and the comment length are then copied unchanged.
    put_le(records, 0xFFFF, 2);
    put_le(records, 0xFFFF, 2);
    records.append(reinterpret_cast<const char*>(eocd) + 12, EOCD_SIZE - 12);
    if (const int error = platform::write_at(fd, records, record_offset); error != 0)
        throw std::system_error(error, std::generic_category(), "cannot write the archive's end");
}

}  // namespace

// Packs local time into the DOS fields: years since 1980 from bit 25, month from 21, day from 16,
// hour from 11, minute from 5 and seconds halved, so odd seconds are lost. 14:30:20 gives 14, 30
// and 10. Years outside 1980 to 2107 do not fit the seven year bits and are clamped to the nearest
// end.
std::uint32_t dos_date_time(std::time_t mtime) {
    std::tm local{};
    // A failed conversion leaves a zeroed tm, whose year counts as 1900 and so ends up as the 1980
    // date.
    if (!platform::local_time(mtime, local)) local = std::tm{};
    const int year = local.tm_year + 1900;
    if (year < 1980) return (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
    if (year > 2107) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    return (static_cast<std::uint32_t>(year - 1980) << 25) | (static_cast<std::uint32_t>(local.tm_mon + 1) << 21) |
           (static_cast<std::uint32_t>(local.tm_mday) << 16) | (static_cast<std::uint32_t>(local.tm_hour) << 11) |
           (static_cast<std::uint32_t>(local.tm_min) << 5) | static_cast<std::uint32_t>(std::min(local.tm_sec, 59) / 2);
}

std::uint64_t zip_size_bound(std::uint64_t content, std::uint64_t members, std::uint64_t name_bytes) {
    // Deflate's framing: 5 bytes per stored block of up to 64 KiB, or about
    // 1/4096 at the fast level (zlib's deflateBound); 1/256 leaves room.
    const std::uint64_t framing = content / 256;
    // Local header 30 + ZIP64 extra 20, data descriptor 24, directory entry
    // 46 + ZIP64 extra 28, a deflate stream's end 13: 161, rounded up.
    constexpr std::uint64_t PER_MEMBER = 256;
    // End record 22, ZIP64 end record 56 and its locator 20.
    constexpr std::uint64_t ARCHIVE_END = 256;
    // Names count twice, as each stands in the local header and in the directory. One member of
    // 1,000,000 bytes with a 10-byte name gives 1,000,000 + 3,906 + 256 + 20 + 256 = 1,004,438.
    return saturating_sum({content, framing, saturating_product(members, PER_MEMBER), saturating_product(name_bytes, 2),
                           ARCHIVE_END});
}

struct ZipWriter::Impl {
    struct FileCloser {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    platform::NativeFile file = platform::NO_FILE;
    std::unique_ptr<FILE, FileCloser> stream;
    std::vector<char> stream_buffer = std::vector<char>(STDIO_BUFFER);
    std::vector<char> block = std::vector<char>(READ_BLOCK);
    zipFile zip = nullptr;

    // finish() leaves zip null, so an archive it has closed is not closed again here.
    ~Impl() {
        if (zip != nullptr) zipClose(zip, nullptr);  // abandoned on a failure path: its content does not matter
    }
};

ZipWriter::ZipWriter(platform::NativeFile fd) : impl_(std::make_unique<Impl>()) {
    impl_->file = fd;
    impl_->stream.reset(platform::open_stream(fd));
    if (!impl_->stream) fail_errno("cannot open the archive");
    // The buffer has to be set before anything else is done with the stream.
    std::setvbuf(impl_->stream.get(), impl_->stream_buffer.data(), _IOFBF, impl_->stream_buffer.size());
    zlib_filefunc64_def functions{};
    functions.zopen64_file = open_stream;
    functions.zread_file = read_stream;
    functions.zwrite_file = write_stream;
    functions.ztell64_file = tell_stream;
    functions.zseek64_file = seek_stream;
    functions.zclose_file = close_stream;
    functions.zerror_file = error_stream;
    // minizip passes this pointer to open_stream, which returns it as the stream that the other
    // functions then receive.
    functions.opaque = impl_->stream.get();
    impl_->zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    if (impl_->zip == nullptr) throw std::runtime_error("cannot start the archive");
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::add(const std::string& name, const MemberInfo& info, MemberSource& source) {
    const std::size_t index = members_++;
    char* block = impl_->block.data();
    // The first block is read before the member is opened, because opening needs the level judged
    // from it; the loop below then writes that same block.
    std::size_t filled = source.read(block, impl_->block.size());
    // Decided before any data is written, since the member is opened in one form or the other and
    // cannot change later.
    const bool zip64 = info.force_zip64 || info.expected_size >= ZIP32_MEMBER_LIMIT;

    zip_fileinfo file_info{};
    file_info.dosDate = dos_date_time(info.mtime);
    // Bit 11 tells readers that the name is UTF-8; a plain ASCII name reads the same without it.
    const unsigned long flags = is_ascii(name) ? 0 : UTF8_NAME_FLAG;
    if (zipOpenNewFileInZip4_64(impl_->zip, name.c_str(), &file_info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                level_for(block, filled), 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                0, 0, flags, zip64 ? 1 : 0) != ZIP_OK)
        throw std::runtime_error("cannot add " + name + " to the archive");

    std::uint64_t packed = 0;
    while (filled > 0) {
        packed += filled;
        // packed already includes the block in hand, so the member stops before the write that
        // would reach the limit. The exception carries the member's zero-based place in the order
        // of adding.
        if (!zip64 && packed >= ZIP32_MEMBER_LIMIT) throw Zip64Needed(index);
        if (zipWriteInFileInZip(impl_->zip, block, static_cast<unsigned>(filled)) != ZIP_OK)
            throw std::runtime_error("cannot write " + name + " into the archive");
        filled = source.read(block, impl_->block.size());
    }
    if (zipCloseFileInZip(impl_->zip) != ZIP_OK) throw std::runtime_error("cannot finish " + name + " in the archive");
}

void ZipWriter::add_file(platform::NativeFile fd, std::time_t mtime, std::uint64_t size, const std::string& name,
                         bool force_zip64) {
    platform::advise_sequential(fd);
    // The listed size serves as both the expected size and the read limit, so growth of the file
    // cannot push a member past the form chosen for it.
    FdSource source(fd, size);
    add(name, MemberInfo{mtime, size, force_zip64}, source);
}

void ZipWriter::finish() {
    // Taken out of Impl first, so that the destructor does not close the handle a second time if
    // zipClose fails.
    zipFile zip = std::exchange(impl_->zip, nullptr);
    if (zipClose(zip, nullptr) != ZIP_OK) throw std::runtime_error("cannot finish the archive");
    // The step below reads and writes through the descriptor, past the stdio buffer, so the
    // buffered end of the archive must reach the file first.
    if (std::fflush(impl_->stream.get()) != 0) fail_errno("cannot write the archive");
    // 65,535 itself is included, because that value in the 16-bit count is the marker for ZIP64.
    if (members_ >= 0xFFFF) add_zip64_end_records(impl_->file, members_);
}

}  // namespace razorezi
