// The Windows side of the platform layer's file calls, run under Windows
// (or wine); the POSIX side has the same cases in tests/unit/platform.
#include <windows.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/byte_search.hpp"
#include "platform/c_descriptor.hpp"
#include "platform/file_read.hpp"
#include "platform/file_status.hpp"
#include "platform/file_write.hpp"
#include "platform/system_name.hpp"
#include "platform/unique_file.hpp"

namespace razorezi::platform {
namespace {

namespace fs = std::filesystem;

// A temporary folder, removed with everything in it afterwards.
class TempFolder {
public:
    // The name depends on the process alone, so two of these alive at once would share one folder
    // and the first to go would delete it for both.
    TempFolder() {
        path_ = fs::temp_directory_path() / (L"razorezi-files-" + std::to_wstring(::GetCurrentProcessId()));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path file(const std::wstring& name, const std::string& content) const {
        std::ofstream(path_ / name, std::ios::binary) << content;
        return path_ / name;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Opens only what exists. All three share modes are granted, so a test can open the same file
// again, as content_of does, while this handle is still held. A failed call throws with the
// system's error.
UniqueFile open_file(const fs::path& path, DWORD access = GENERIC_READ, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    UniqueFile file(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, flags, nullptr));
    if (!file) throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), path.string());
    return file;
}

std::string content_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FileStatus, TellsKindSizeAndModificationTimeToTheTick) {
    TempFolder folder;
    const auto path = folder.file(L"a \u00e9.bin", std::string(12345, 'x'));
    {
        // 2023-11-14 22:13:20.1234567 UTC in 100 ns steps since 1601.
        const std::uint64_t ticks = (1700000000ull * 10'000'000) + 1234567 + 116'444'736'000'000'000ull;
        // FILETIME holds the 64-bit count as two 32-bit halves, low half first.
        const FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
        // SetFileTime needs just this access right. The block closes the handle before the status
        // is read through another one.
        const auto file = open_file(path, FILE_WRITE_ATTRIBUTES);
        ASSERT_TRUE(::SetFileTime(static_cast<HANDLE>(file.get()), nullptr, nullptr, &written));
    }
    const FileStatus status = file_status(open_file(path).get());
    EXPECT_EQ(status.kind, FileKind::regular);
    EXPECT_EQ(status.size, 12345u);
    // 1234567 ticks of 100 ns are 123456700 ns, so the last two digits are zero; a result rounded
    // to microseconds would end in 456000.
    EXPECT_EQ(status.mtime_ns, 1700000000'123456700);
    // CreateFileW gives a handle to a folder only with this flag.
    const auto opened = open_file(folder.path(), GENERIC_READ, FILE_FLAG_BACKUP_SEMANTICS);
    EXPECT_EQ(file_status(opened.get()).kind, FileKind::folder);
}

TEST(FileStatus, NamesTheSameFileAlikeUnderAnyPathAndOthersApart) {
    TempFolder folder;
    const auto first = folder.file(L"first", "1");
    // Same size and content as the first file, so only the file id can tell them apart.
    const auto second = folder.file(L"second", "1");
    ASSERT_TRUE(::CreateHardLinkW((folder.path() / L"first-again").c_str(), first.c_str(), nullptr));

    // The temporary handle lives until the call returns and is closed before the next line; the
    // status stays usable without it.
    const FileStatus a = file_status(open_file(first).get());
    const FileStatus again = file_status(open_file(folder.path() / L"first-again").get());
    const FileStatus b = file_status(open_file(second).get());
    EXPECT_EQ(a.volume, again.volume);
    EXPECT_EQ(a.file_id, again.file_id);
    EXPECT_EQ(a.volume, b.volume);
    EXPECT_NE(a.file_id, b.file_id);
}

TEST(FileStatus, AClosedFileIsAnError) { EXPECT_THROW(file_status(NO_FILE), std::system_error); }

TEST(FileRead, ReadNextReadsOnFromWhereTheFileStands) {
    TempFolder folder;
    const auto file = open_file(folder.file(L"f", "0123456789"));
    char buffer[4];
    ASSERT_EQ(read_next(file.get(), buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    ASSERT_EQ(read_next(file.get(), buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "4567");
    // Ten bytes through a buffer of four come as 4, 4 and 2. A short count is no error, and 0
    // marks the end.
    ASSERT_EQ(read_next(file.get(), buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(read_next(file.get(), buffer, 4), 0u);
}

TEST(FileWrite, WritesAtAnOffsetAndGrowsTheFile) {
    TempFolder folder;
    const auto path = folder.file(L"f", "0123456789");
    {
        const auto file = open_file(path, GENERIC_READ | GENERIC_WRITE);
        // Replaces the "3" and "4" in place and leaves the rest as it was.
        write_at(file.get(), "ab", 2, 3);
        write_at(file.get(), "XYZ", 3, 12);  // past the end: the gap reads as zero bytes
    }
    // The file was 10 bytes long and the second write starts at 12, so bytes 10 and 11 are the
    // gap. The length 15 is given because the literal contains NULs.
    EXPECT_EQ(content_of(path), std::string("012ab56789\0\0XYZ", 15));
    EXPECT_THROW(write_at(open_file(path).get(), "a", 1, 0), std::system_error);  // opened for reading only
}

TEST(CDescriptor, SharesThePositionAndClosesItsOwnCopyOnly) {
    TempFolder folder;
    const auto file = open_file(folder.file(L"f", "0123456789"));
    {
        const CDescriptor descriptor(file.get(), CDescriptor::Access::read);
        ASSERT_GE(descriptor.get(), 0);
        // A different handle value shows that the descriptor stands on a duplicate; closing it at
        // the end of the block therefore leaves the original open.
        EXPECT_NE(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor.get())), file.get());
        ASSERT_EQ(::_lseeki64(descriptor.get(), 6, SEEK_SET), 6);
        char buffer[4];
        // The seek went through the descriptor and the read goes through the original handle:
        // duplicates share one file position, so reading starts at 6.
        ASSERT_EQ(read_next(file.get(), buffer, 4), 4u);
        EXPECT_EQ(std::string(buffer, 4), "6789");  // moved through the copy
    }
    EXPECT_EQ(file_status(file.get()).size, 10u);  // the original is still open
}

TEST(CDescriptor, AReleasedDescriptorBelongsToItsStream) {
    TempFolder folder;
    const auto path = folder.file(L"f", "");
    const auto file = open_file(path, GENERIC_READ | GENERIC_WRITE);
    CDescriptor descriptor(file.get(), CDescriptor::Access::read_write);
    std::FILE* stream = ::fdopen(descriptor.get(), "w+b");
    ASSERT_NE(stream, nullptr);
    // From fdopen on, fclose closes the descriptor. Without the release the destructor would close
    // the same number a second time.
    descriptor.release();
    EXPECT_EQ(descriptor.get(), -1);
    ASSERT_GE(std::fputs("written through stdio", stream), 0);
    // Has to come before the size check, since stdio may hold the text in its buffer until the
    // stream is closed.
    ASSERT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(file_status(file.get()).size, 21u);
    EXPECT_EQ(content_of(path), "written through stdio");
}

TEST(FindBytes, FindsTheFirstOccurrenceOrNpos) {
    using namespace std::string_view_literals;
    // "--a" at 0 shares two characters with the needle and must not end the search; the match is
    // at 3.
    EXPECT_EQ(find_bytes("--a--b--a--b", "--b"), 3u);
    // The views carry their length, so the NULs take part in the comparison.
    EXPECT_EQ(find_bytes("a\0b\r\n--x\0"sv, "\r\n--x\0"sv), 3u);
    EXPECT_EQ(find_bytes("\xff\xfe\x80\xff\x80"sv, "\xff\x80"sv), 3u);
    EXPECT_EQ(find_bytes("abcabd", "abe"), std::string_view::npos);
    EXPECT_EQ(find_bytes("ab", "abc"), std::string_view::npos);
    EXPECT_EQ(find_bytes(std::string_view(), "a"), std::string_view::npos);
    // An empty needle is found at the very start.
    EXPECT_EQ(find_bytes("abc", ""), 0u);
    const std::string needle = std::string(68, 'a') + "b";
    // The worst case for a plain search: at every earlier position 68 characters match before the
    // last one fails. Only at 200000 does the "b" line up, and without that final "b" there is no
    // match.
    const std::string haystack = std::string(200000, 'a') + needle;
    EXPECT_EQ(find_bytes(haystack, needle), 200000u);
    EXPECT_EQ(find_bytes(haystack.substr(0, haystack.size() - 1), needle), std::string_view::npos);
}

TEST(SystemName, NamesWindowsItsVersionAndTheMachine) {
    // "Windows 10.0.19045 (x86_64)"; wine answers with the version its prefix plays.
    const std::string text = system_description();
    // The whole text has to match, with three numeric parts and a major version that does not
    // start with zero.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(Windows [1-9][0-9]*\.[0-9]+\.[0-9]+ \(x86_64\))"))) << text;
}

}  // namespace
}  // namespace razorezi::platform
