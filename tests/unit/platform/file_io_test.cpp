// The POSIX side of the platform layer's file calls (the Windows side meets
// the same calls in tests/windows/share_test.cpp, run under wine).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/entry_status.hpp"
#include "platform/file_io.hpp"
#include "platform/unique_file.hpp"

namespace razorezi::platform {
namespace {

namespace fs = std::filesystem;

// A temporary folder, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the unique name over the six X's in place, so the pattern must be a
        // modifiable string, and path_ takes it only once the folder exists.
        std::string pattern = (fs::temp_directory_path() / "razorezi-platform-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        // The error_code form reports failure without throwing; an exception leaving a destructor
        // would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path file(const std::string& name, const std::string& content) const {
        // The stream is a temporary that closes at the end of this statement, so the content is on
        // its way to the file before the path is handed back.
        std::ofstream(path_ / name, std::ios::binary) << content;
        return path_ / name;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

UniqueFile open_file(const fs::path& path, int flags = O_RDONLY) {
    UniqueFile file(::open(path.c_str(), flags | O_CLOEXEC));
    // errno has to be read right after the failed open, before another call can overwrite it.
    if (!file) throw std::system_error(errno, std::generic_category(), path.string());
    return file;
}

// Turns the error number that status_of returns into an exception, so that a test can use the
// status directly in an expression.
EntryStatus status(NativeFile file) {
    EntryStatus out;
    if (const int error = status_of(file, out); error != 0) throw std::system_error(error, std::generic_category());
    return out;
}

TEST(EntryStatus, TellsKindSizeAndModificationTimeToTheNanosecond) {
    TempFolder folder;
    const auto path = folder.file("a.bin", std::string(12345, 'x'));
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second sets the
    // modification time.
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    const EntryStatus file = status(open_file(path).get());
    EXPECT_EQ(file.kind, EntryKind::file);
    EXPECT_EQ(file.size, 12345u);
    EXPECT_EQ(file.modified_ns, 1700000000'123456789);
    EXPECT_EQ(file.modified_whole_seconds(), 1700000000);
    EXPECT_DOUBLE_EQ(file.modified_seconds(), 1700000000.0 + 123456789 * 1e-9);
    EXPECT_EQ(status(open_file(folder.path(), O_RDONLY | O_DIRECTORY).get()).kind, EntryKind::folder);
    EntryStatus none;
    // status_of reports a bad handle through its return value and does not throw, so it is called
    // here without the helper.
    EXPECT_EQ(status_of(NO_FILE, none), EBADF);
}

TEST(EntryStatus, TimesBefore1970RoundDown) {
    EntryStatus before;
    // Rounding toward zero would give -1 whole second; the expected -2 is the floor, with the half
    // second counted forward from it.
    before.modified_ns = -1'500'000'000;  // 1.5 s before 1970
    EXPECT_EQ(before.modified_whole_seconds(), -2);
    EXPECT_DOUBLE_EQ(before.modified_seconds(), -1.5);
}

TEST(EntryStatus, NamesTheSameFileAlikeUnderAnyPathAndOthersApart) {
    TempFolder folder;
    const auto first = folder.file("first", "1");
    const auto second = folder.file("second", "1");
    // A hard link is a second name for one file, so both opens must report one identity. The
    // second file has the same content and size, which leaves identity to tell it apart.
    fs::create_hard_link(first, folder.path() / "first-again");
    const auto a = status(open_file(first).get()).identity;
    EXPECT_EQ(a, status(open_file(folder.path() / "first-again").get()).identity);
    EXPECT_NE(a, status(open_file(second).get()).identity);
}

TEST(FileIo, WritesAtAnOffsetAndGrowsTheFile) {
    TempFolder folder;
    const auto path = folder.file("f", "0123456789");
    {
        const auto file = open_file(path, O_RDWR);
        // Bytes 3 and 4 are replaced, turning 0123456789 into 012ab56789. The next write starts at
        // 12 in a file of 10 bytes, so bytes 10 and 11 are the gap and the length becomes 15.
        ASSERT_EQ(write_at(file.get(), "ab", 3), 0);
        ASSERT_EQ(write_at(file.get(), "XYZ", 12), 0);  // past the end: the gap reads as zero bytes
    }
    std::ifstream in(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    // The length is given because the text holds zero bytes, at which a plain literal would be cut
    // off.
    EXPECT_EQ(content, std::string("012ab56789\0\0XYZ", 15));
    EXPECT_EQ(write_at(open_file(path).get(), "a", 0), EBADF);  // opened for reading only
}

TEST(FileIo, AStreamWritesThroughItsOwnHandleFromTheStart) {
    TempFolder folder;
    const auto file = open_file(folder.file("f", "old"), O_RDWR);
    // Moves the handle's own position to 2. A stream that began there would leave 23 bytes, not
    // the 21 expected below.
    ASSERT_EQ(::lseek(file.get(), 2, SEEK_SET), 2);
    std::FILE* stream = open_stream(file.get());
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fputs("written through stdio", stream), 1);
    // Closing flushes the buffered text, so the size can be checked only after this.
    ASSERT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(status(file.get()).size, 21u);  // from the start, and `file` is still open
}

TEST(FileIo, ATemporaryFileIsNewPrivateAndNamedWithItsSuffix) {
    std::string first_path;
    std::string second_path;
    UniqueFile first;
    UniqueFile second;
    // Both files exist at the same time, so the second call cannot succeed by reusing the first
    // one's name.
    ASSERT_EQ(create_temp_file(".zip", first_path, first), 0);
    ASSERT_EQ(create_temp_file(".zip", second_path, second), 0);
    EXPECT_NE(first_path, second_path);
    EXPECT_TRUE(first_path.ends_with(".zip"));
    struct stat st {};
    ASSERT_EQ(::stat(first_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(remove_path(first_path), 0);
    EXPECT_EQ(remove_path(second_path), 0);
    // The second removal finds no such name, which shows that the one before it took the name away
    // even though the file is still open.
    EXPECT_EQ(remove_path(second_path), ENOENT);
}

}  // namespace
}  // namespace razorezi::platform
