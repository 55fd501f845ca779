/*
 * Checks the ZIP format layer: time stamps, ZIP64 records, the size bound and the packing of files
 * from a share. A ZipWriter writes to an open descriptor; members are added one by one from a
 * MemberSource or a file, and finish() must come last, before the archive is read back. Results
 * are read with minizip, and once with the unzip program, so the writer is not checked against
 * itself. The last tests use write_zip(), which opens each listed member through the share at
 * packing time.
 */
#include "archive/zip_writer.hpp"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "archive/temp_file.hpp"
#include "../share/temp_share.hpp"
#include "archive/zip_members.hpp"

namespace razorezi {
namespace {

// struct tm counts years from 1900 and months from 0, hence the two subtractions.
std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // Lets mktime work out whether daylight saving applies, so the hour comes out as given in any
    // time zone.
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

TEST(DosDateTime, EncodesLocalTimeAndClampsToTheFormatsRange) {
    // 2024-02-29 13:45:58: date (44 << 9 | 2 << 5 | 29), time (13 << 11 | 45 << 5 | 29).
    EXPECT_EQ(dos_date_time(local_time(2024, 2, 29, 13, 45, 58)), (((44u << 9) | (2u << 5) | 29u) << 16) | (13u << 11) | (45u << 5) | 29u);
    // The year is stored as an offset from 1980, here 0, so only month 1 and day 1 remain, with a
    // time of midnight.
    const std::uint32_t first_day_1980 = ((1u << 5) | 1u) << 16;
    EXPECT_EQ(dos_date_time(local_time(1980, 1, 1, 0, 0, 0)), first_day_1980);
    EXPECT_EQ(dos_date_time(local_time(1979, 12, 31, 23, 59, 59)), first_day_1980);
    EXPECT_EQ(dos_date_time(0), first_day_1980);
    EXPECT_EQ(dos_date_time(-86400 * 365 * 30), first_day_1980);
    // Seven bits hold the year, so 1980 + 127 = 2107 is the last one. Later times become its final
    // moment, 23:59:58, since seconds are stored in steps of two.
    EXPECT_EQ(dos_date_time(local_time(2150, 6, 1, 12, 0, 0)), (((127u << 9) | (12u << 5) | 31u) << 16) | (23u << 11) | (59u << 5) | 29u);
}

// Endless zeros up to a length, as a file that keeps growing while packed would give.
class ZeroSource final : public MemberSource {
public:
    explicit ZeroSource(std::uint64_t length) : left_(length) {}
    std::size_t read(char* dest, std::size_t size) override {
        // Compared in 64 bits before narrowing, so a large remainder is not cut off. Once nothing
        // is left the step is 0, which marks the end of the data.
        const std::size_t step = left_ < size ? static_cast<std::size_t>(left_) : size;
        std::memset(dest, 0, step);
        left_ -= step;
        return step;
    }

private:
    std::uint64_t left_;
};

constexpr std::uint64_t OVER_4_GIB = (std::uint64_t{1} << 32) + 12345;

// Each member is announced with 10 bytes, so no ZIP64 fields are set aside for it. Sizes past 32
// bits then no longer fit, and the exception names the member so that a caller can tell which one
// needs them.
TEST(ZipWriter, AMemberThatGrowsPast4GiBWithoutZip64AsksForIt) {
    TempFile file(".zip");
    ZipWriter writer(file.fd());
    ZeroSource small(10);
    writer.add("first.txt", {0, 10, false}, small);
    ZeroSource grown(OVER_4_GIB);
    try {
        writer.add("grown.bin", {0, 10, false}, grown);
        FAIL() << "a member past 4 GiB was packed without ZIP64";
    } catch (const Zip64Needed& needed) {
        // Members are counted from 0, so the second one is 1.
        EXPECT_EQ(needed.index, 1u);
    }
}

TEST(ZipWriter, MoreThan65535MembersGetTheZip64EndRecords) {
    TempFile file(".zip");
    // The plain end record has a 16-bit count, in which 65,537 would wrap to 1. Only the ZIP64
    // record can give the true number.
    constexpr std::uint64_t count = 65'537;
    {
        ZipWriter writer(file.fd());
        for (std::uint64_t i = 0; i < count; ++i) {
            ZeroSource one(1);
            writer.add("same.txt", {0, 1, false}, one);
        }
        // Writes the directory and end records, without which the file cannot be opened below.
        writer.finish();
    }
    unzFile zip = unzOpen64(file.path().c_str());
    ASSERT_NE(zip, nullptr);
    unz_global_info64 global{};
    ASSERT_EQ(unzGetGlobalInfo64(zip, &global), UNZ_OK);
    EXPECT_EQ(global.number_entry, count);
    unzClose(zip);
    // Info-ZIP's own test of every member and of the end records.
    const std::string command = "unzip -tqq " + file.path() + " >/dev/null 2>&1";
    // The exit status is 0 only if the unzip program is installed and finds no error.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// Hands out given bytes.
class BytesSource final : public MemberSource {
public:
    explicit BytesSource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(char* dest, std::size_t size) override {
        // at_ never passes the end, so the subtraction cannot wrap. At the end it gives 0, and so
        // does every later read.
        const std::size_t step = std::min(size, bytes_.size() - at_);
        std::memcpy(dest, bytes_.data() + at_, step);
        at_ += step;
        return step;
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

struct Member {
    std::string name;
    std::string content;
    bool force_zip64 = false;
};

// Covers both things that make an archive larger than its content: data that does not compress,
// and headers. In the tiny case 3,000 members hold one byte each under names of over 200 bytes, so
// nearly all of the file is headers and names.
TEST(ZipSizeBound, NoArchiveTakesMoreThanItsBound) {
    std::vector<Member> tiny;
    for (int i = 0; i < 3000; ++i) tiny.push_back({std::string(200, 'n') + std::to_string(i), "x"});
    // The first block compresses, so the rest is deflated at the fast level too.
    const std::string mixed = std::string(64 * 1024, '\0') + noise(2 << 20, 2);
    const std::vector<std::vector<Member>> archives = {
        {},
        {{"noise.bin", noise(3 << 20, 1)}},
        {{"mixed.bin", mixed}},
        {{"z64.bin", noise(100'000, 3), true}, {"empty", ""}, {"caf\xC3\xA9.txt", "x"}},
        tiny,
    };
    for (const auto& members : archives) {
        TempFile file(".zip");
        std::uint64_t content = 0;
        std::uint64_t names = 0;
        {
            ZipWriter writer(file.fd());
            for (const auto& member : members) {
                BytesSource source(member.content);
                writer.add(member.name, {0, member.content.size(), member.force_zip64}, source);
                content += member.content.size();
                // Counts bytes, not characters: the é in the UTF-8 name takes two.
                names += member.name.size();
            }
            writer.finish();
        }
        struct stat status {};
        ASSERT_EQ(::fstat(file.fd(), &status), 0);
        EXPECT_LE(static_cast<std::uint64_t>(status.st_size), zip_size_bound(content, members.size(), names))
            << members.size() << " members, " << content << " bytes";
    }
    // Sums too large for 64 bits stop at the maximum. A wrapped result would be a small bound, and
    // a huge selection would seem to fit.
    EXPECT_EQ(zip_size_bound(UINT64_MAX - 10, 1, 1), UINT64_MAX);
    EXPECT_EQ(zip_size_bound(1, UINT64_MAX / 2, 0), UINT64_MAX);
}

// The file has 10 bytes but is announced with 4, so just "0123" is packed. This keeps an archive
// within the size it was planned for when a file grows.
TEST(ZipWriter, AFileIsPackedUpToTheSizeItWasGiven) {
    testing::TempShare tmp;
    const auto path = tmp.file("f.txt", "0123456789");
    platform::UniqueFile fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    TempFile file(".zip");
    {
        ZipWriter writer(file.fd());
        writer.add_file(fd.get(), 0, 4, "f.txt");
        writer.finish();
    }
    unzFile zip = unzOpen64(file.path().c_str());
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(unzGoToFirstFile(zip), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
    // Has room for all 10 bytes, so packing too much would show up in the comparison.
    char data[32] = {};
    const int got = unzReadCurrentFile(zip, data, sizeof data);
    unzCloseCurrentFile(zip);
    unzClose(zip);
    EXPECT_EQ(std::string(data, got > 0 ? static_cast<std::size_t>(got) : 0), "0123");
}

// An archive that cannot be opened counts as 0 members, which fails the check for one.
unsigned member_count(const std::string& path) {
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr) return 0;
    unz_global_info64 global{};
    unzGetGlobalInfo64(zip, &global);
    unzClose(zip);
    return static_cast<unsigned>(global.number_entry);
}

// A name that no longer exists is passed over and the rest is still packed. A dangling link does
// exist as a name, so failing to open it is an error and not a deletion.
TEST(WriteZip, AFileDeletedSinceTheListingIsSkippedButADanglingLinkFails) {
    testing::TempShare tmp;
    tmp.file("share/kept.txt", "kept");
    tmp.link("share/dangling", "gone");
    const Share share = tmp.open();
    TempFile archive(".zip");
    write_zip(archive.fd(), share, {{"gone.txt", "gone.txt", 4}, {"kept.txt", "kept.txt", 4}, {"gone", "gone-again.txt", 4}});
    EXPECT_EQ(member_count(archive.path()), 1u);
    TempFile second(".zip");
    EXPECT_THROW(write_zip(second.fd(), share, {{"dangling", "dangling", 0}}), std::system_error);
}

TEST(WriteZip, MembersAreOpenedThroughTheShare) {
    testing::TempShare tmp;
    tmp.file("share/sub/a.txt", "a");
    tmp.file("outside/secret.txt", "s");
    tmp.link("share/sub/in", "a.txt");
    tmp.link("share/sub/out", "../../outside/secret.txt");
    tmp.link("share/sub/pipe_link", "pipe");
    // Opening a pipe for reading can wait for ever for a writer, so neither the pipe nor the link
    // to it may become a member.
    ASSERT_EQ(::mkfifo((tmp.share() / "sub" / "pipe").c_str(), 0600), 0);
    const Share share = tmp.open();
    const auto selected = share.locate("sub");
    ASSERT_TRUE(selected);
    std::vector<ZipMember> members;
    collect_zip_members(share, *selected, members);
    std::vector<std::string> names;
    for (const auto& member : members) names.push_back(member.name);
    std::sort(names.begin(), names.end());
    // The link that stays inside the share is kept; the one leading out is dropped at listing.
    EXPECT_EQ(names, (std::vector<std::string>{"sub/a.txt", "sub/in"}));

    // A folder swapped for a link out between listing and packing is refused.
    std::filesystem::rename(tmp.share() / "sub", tmp.share() / "sub.old");
    std::filesystem::create_directory_symlink(tmp.root() / "outside", tmp.share() / "sub");
    // Gives the swapped folder an a.txt as well. Without it the member would count as deleted and
    // be skipped, and the refusal would not be tested.
    std::filesystem::copy_file(tmp.root() / "outside" / "secret.txt", tmp.root() / "outside" / "a.txt");
    TempFile archive(".zip");
    EXPECT_THROW(write_zip(archive.fd(), share, members), std::system_error);
}

}  // namespace
}  // namespace razorezi
