// The POSIX side of the platform layer's file calls (the Windows side has
// the same cases in tests/windows/files_test.cpp, run under wine).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/c_descriptor.hpp"
#include "platform/file_read.hpp"
#include "platform/file_status.hpp"
#include "platform/file_write.hpp"
#include "platform/unique_file.hpp"

namespace razorezi::platform {
namespace {

namespace fs = std::filesystem;

// A temporary folder, removed with everything in it afterwards.
class TempFolder {
public:
    // If this throws, no folder has been made and the destructor does not run, so there is nothing
    // left to remove.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "razorezi-platform-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Takes the folder and whatever a test put in it; errors land in ec and are dropped, since
        // a destructor must not throw.
        fs::remove_all(path_, ec);
    }
    fs::path file(const std::string& name, const std::string& content) const {
        // Binary mode writes the bytes as given, so the sizes and offsets the tests expect match
        // the length of content.
        std::ofstream(path_ / name, std::ios::binary) << content;
        return path_ / name;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Throws when the file cannot be opened, so a test never goes on with an empty handle. The
// returned UniqueFile owns the descriptor and must outlive the calls that use its get().
UniqueFile open_file(const fs::path& path, int flags = O_RDONLY) {
    UniqueFile file(::open(path.c_str(), flags | O_CLOEXEC));
    if (!file) throw std::system_error(errno, std::generic_category(), path.string());
    return file;
}

TEST(FileStatus, TellsKindSizeAndModificationTimeToTheNanosecond) {
    TempFolder folder;
    const auto path = folder.file("a.bin", std::string(12345, 'x'));
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    // The temporary UniqueFile lives to the end of the full expression, so its descriptor is still
    // open while file_status reads it.
    const FileStatus status = file_status(open_file(path).get());
    EXPECT_EQ(status.kind, FileKind::regular);
    EXPECT_EQ(status.size, 12345u);
    // 1700000000 seconds and 123456789 nanoseconds joined into one count; a clock kept in whole
    // seconds or microseconds would lose the last digits.
    EXPECT_EQ(status.mtime_ns, 1700000000'123456789);
    EXPECT_EQ(file_status(open_file(folder.path(), O_RDONLY | O_DIRECTORY).get()).kind, FileKind::folder);
}

TEST(FileStatus, NamesTheSameFileAlikeUnderAnyPathAndOthersApart) {
    TempFolder folder;
    const auto first = folder.file("first", "1");
    const auto second = folder.file("second", "1");
    fs::create_hard_link(first, folder.path() / "first-again");

    const FileStatus a = file_status(open_file(first).get());
    const FileStatus again = file_status(open_file(folder.path() / "first-again").get());
    const FileStatus b = file_status(open_file(second).get());
    EXPECT_EQ(a.volume, again.volume);
    EXPECT_EQ(a.file_id, again.file_id);
    // Files in one temporary folder share a volume, so here the file_id alone has to keep them
    // apart. Identity is the pair of both values.
    EXPECT_EQ(a.volume, b.volume);
    EXPECT_NE(a.file_id, b.file_id);
}

// This call has no error return: a handle that names no file surfaces as std::system_error.
TEST(FileStatus, AClosedFileIsAnError) { EXPECT_THROW(file_status(NO_FILE), std::system_error); }

TEST(FileRead, ReadNextReadsOnFromWhereTheFileStands) {
    TempFolder folder;
    const auto file = open_file(folder.file("f", "0123456789"));
    char buffer[4];
    ASSERT_EQ(read_next(file.get(), buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    ASSERT_EQ(read_next(file.get(), buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "4567");
    // Ten bytes read in fours give 4, 4 and then 2. A short count is the rest of the file, and 0
    // afterwards means the end, not an error.
    ASSERT_EQ(read_next(file.get(), buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(read_next(file.get(), buffer, 4), 0u);
}

TEST(FileWrite, WritesAtAnOffsetAndGrowsTheFile) {
    TempFolder folder;
    const auto path = folder.file("f", "0123456789");
    {
        const auto file = open_file(path, O_RDWR);
        // The arguments are the bytes, their count and then the offset: two bytes at 3, and below
        // three bytes at 12.
        write_at(file.get(), "ab", 2, 3);
        write_at(file.get(), "XYZ", 3, 12);  // past the end: the gap reads as zero bytes
    }
    // Read back only after the block above has closed the writing handle.
    std::ifstream in(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(content, std::string("012ab56789\0\0XYZ", 15));
    EXPECT_THROW(write_at(open_file(path).get(), "a", 1, 0), std::system_error);  // opened for reading only
}

TEST(CDescriptor, SharesThePositionAndClosesItsOwnCopyOnly) {
    TempFolder folder;
    const auto file = open_file(folder.file("f", "0123456789"));
    // Kept outside the block so that the number can still be tested after the descriptor object is
    // gone.
    int copy = -1;
    {
        const CDescriptor descriptor(file.get(), CDescriptor::Access::read);
        copy = descriptor.get();
        ASSERT_GE(copy, 0);
        EXPECT_NE(copy, file.get());
        // A duplicated descriptor shares its file position with the original, so moving the copy
        // to 6 makes the next read through the original start at "6".
        ASSERT_EQ(::lseek(copy, 6, SEEK_SET), 6);
        char buffer[4];
        ASSERT_EQ(read_next(file.get(), buffer, 4), 4u);
        EXPECT_EQ(std::string(buffer, 4), "6789");  // moved through the copy
    }
    // F_GETFD fails on a number that is not open. Nothing is opened between the end of the block
    // and this line, so the number cannot have been handed out again.
    EXPECT_EQ(::fcntl(copy, F_GETFD), -1);  // the copy is closed
    EXPECT_EQ(file_status(file.get()).size, 10u);  // the original is not
}

TEST(CDescriptor, AReleasedDescriptorBelongsToItsStream) {
    TempFolder folder;
    const auto path = folder.file("f", "");
    const auto file = open_file(path, O_RDWR);
    CDescriptor descriptor(file.get(), CDescriptor::Access::read_write);
    std::FILE* stream = ::fdopen(descriptor.get(), "w+b");
    ASSERT_NE(stream, nullptr);
    // fclose closes the descriptor, so ownership must pass to the stream first; otherwise the
    // destructor would close the same number a second time. It happens only after fdopen is known
    // to have succeeded, as a failed fdopen takes nothing over.
    descriptor.release();
    EXPECT_EQ(descriptor.get(), -1);
    ASSERT_EQ(std::fputs("written through stdio", stream), 1);
    ASSERT_EQ(std::fclose(stream), 0);
    // The stream's closing took only the copy with it, so the original handle still answers, with
    // the 21 bytes of the text.
    EXPECT_EQ(file_status(file.get()).size, 21u);
}

}  // namespace
}  // namespace razorezi::platform
