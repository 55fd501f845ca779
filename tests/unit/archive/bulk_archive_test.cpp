/*
 * Builds zip archives from selections of a temporary share and checks the two things each one
 * holds: a temporary file and a part of an ArchiveBudget. collect_selection lists the members,
 * build_archive packs them or returns a refusal, and the end of the BuiltArchive releases both.
 * TMPDIR points at a private folder, so the files there can be weighed against the budget after
 * success, refusal, failure and release.
 */
#include "archive/bulk_archive.hpp"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "archive/zip_selection.hpp"
#include "../share/temp_share.hpp"

namespace razorezi {
namespace {

namespace fs = std::filesystem;

// Points $TMPDIR at a folder of its own, so that the archives can be counted.
class PrivateTemp {
public:
    explicit PrivateTemp(const fs::path& folder) : folder_(folder) {
        fs::create_directories(folder_);
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", folder_.c_str(), 1);
    }
    // A copy would put the variable back at its own end, while the first object still needs the
    // private folder.
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;
    ~PrivateTemp() {
        // These objects can nest: the last test makes a second one inside the fixture's, and this
        // brings the fixture's folder back before the fixture itself ends.
        if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

    std::vector<fs::path> files() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path());
        return found;
    }
    std::uint64_t bytes() const {
        std::uint64_t total = 0;
        for (const auto& file : files()) total += fs::file_size(file);
        return total;
    }

private:
    fs::path folder_;
    std::optional<std::string> old_;
};

using Contents = std::vector<std::pair<std::string, std::string>>;

// Lists names and bytes in archive order and keeps repeats, so a comparison also shows wrong order
// or a file packed twice. An archive that cannot be opened gives an empty list.
Contents contents_of(const std::string& path) {
    Contents contents;
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr) return contents;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        std::string data(info.uncompressed_size, '\0');
        unzOpenCurrentFile(zip);
        const int got = unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size()));
        unzCloseCurrentFile(zip);
        // A negative count is minizip's error code; cast to size_t it would ask for a huge string,
        // so it becomes 0 and the comparison fails instead.
        data.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        contents.emplace_back(name, data);
    }
    unzClose(zip);
    return contents;
}

// Bytes that do not compress, so that an archive takes what its content does.
std::string noise(std::size_t size) {
    // The fixed seed gives the same bytes on each run, so archive sizes do not vary between runs.
    std::mt19937 generator(12345);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

class BuildArchive : public ::testing::Test {
protected:
    // The two files hold 1,000 + 40,000 = 41,000 bytes, the sum that the limits in the tests are
    // set around.
    BuildArchive() {
        tmp_.file("share/small.txt", std::string(1000, 's'));
        tmp_.file("share/big.bin", big_);
    }

    std::vector<ZipMember> members(const std::vector<std::string>& paths) const {
        return collect_selection(share_, paths);
    }

    const std::string big_ = noise(40'000);
    // The order of these members matters: share_ and temp_ are made from tmp_, and destruction in
    // reverse puts TMPDIR back before tmp_ ends.
    testing::TempShare tmp_;
    const Share share_ = tmp_.open();
    // The folder lies beside the share and not in it, so a selection of "." does not pick up
    // archives.
    PrivateTemp temp_{tmp_.root() / "temp"};
};

TEST_F(BuildArchive, TheArchiveHoldsWhatItsFileTakesUntilItIsDropped) {
    ArchiveBudget budget;
    // small.txt is named twice but expected once in the archive.
    auto built = build_archive(share_, members({"small.txt", "big.bin", "small.txt"}), budget);
    ASSERT_TRUE(built);
    ASSERT_EQ(temp_.files().size(), 1u);
    EXPECT_EQ(built->size(), temp_.bytes());
    EXPECT_EQ(budget.in_use(), built->size());
    const Contents expected = {{"small.txt", std::string(1000, 's')}, {"big.bin", big_}};
    EXPECT_EQ(contents_of(temp_.files().front().string()), expected);

    // The moved-from object is still alive after this, yet the budget counts one archive and the
    // file stays until the new owner is reset.
    std::optional<BuiltArchive> moved(std::move(*built));
    EXPECT_EQ(budget.in_use(), moved->size());
    moved.reset();
    EXPECT_TRUE(temp_.files().empty());
    EXPECT_EQ(budget.in_use(), 0u);
}

TEST_F(BuildArchive, ASelectionOverItsBoundIsRefusedBeforeAnyFileIsMade) {
    struct Case {
        ArchiveBudget::Limits limits;
        std::vector<std::string> paths;
    };
    // The content is 41,000 bytes, one more than the first two cases allow; the second reaches it
    // through the share's root. In the third the content just fits, but headers and directory make
    // the file larger than the whole budget.
    const Case cases[] = {
        {{40'999, 1 << 20}, {"big.bin", "small.txt"}},
        {{40'999, 1 << 20}, {"nothing.txt", "."}},
        // What fits as content but not as a file in the whole budget.
        {{41'000, 41'000}, {"big.bin", "small.txt"}},
    };
    for (const auto& [limits, paths] : cases) {
        ArchiveBudget budget(limits);
        const auto refused = build_archive(share_, members(paths), budget);
        ASSERT_FALSE(refused) << limits.per_archive;
        EXPECT_EQ(refused.error().status, 413u);
        EXPECT_EQ(refused.error().message, "Selection too large");
        EXPECT_TRUE(temp_.files().empty());
        EXPECT_EQ(budget.in_use(), 0u);
    }
    // Each file counts once, however often it is named.
    ArchiveBudget roomy({41'000, 1 << 20});
    // The limit equals the content exactly, so counting either file twice would bring a refusal.
    // "./big.bin" must therefore be recognised as the same file.
    EXPECT_TRUE(build_archive(share_, members({"big.bin", "small.txt", "./big.bin", "small.txt"}), roomy));
}

// Readers that never take their archives keep them: the budget stops more.
TEST_F(BuildArchive, ArchivesHeldAtOnceStayWithinTheBudget) {
    // Each archive takes a little over 40,000 bytes, so two fit into 100,000 and a third would
    // need more than 120,000.
    ArchiveBudget budget({1 << 20, 100'000});
    std::vector<BuiltArchive> held;
    std::optional<ArchiveRefusal> refusal;
    // The cap of 100 ends the loop even if no refusal comes.
    while (!refusal && held.size() < 100) {
        auto built = build_archive(share_, members({"big.bin"}), budget);
        if (built) held.push_back(std::move(*built));
        else refusal = built.error();
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->status, 503u);
    EXPECT_EQ(refusal->retry_after, ArchiveBudget::RETRY_AFTER_SECONDS);
    EXPECT_GE(held.size(), 2u);
    EXPECT_EQ(temp_.files().size(), held.size());
    EXPECT_LE(temp_.bytes(), 100'000u);
    EXPECT_EQ(budget.in_use(), temp_.bytes());

    // Dropping one archive frees its part at once, so the next build fits again.
    held.pop_back();
    EXPECT_TRUE(build_archive(share_, members({"big.bin"}), budget));
    held.clear();
    EXPECT_TRUE(temp_.files().empty());
    EXPECT_EQ(budget.in_use(), 0u);
}

TEST_F(BuildArchive, AFileThatGrewSinceItWasListedIsPackedAsItWasThen) {
    const auto listed = members({"small.txt"});
    // The file now has 1,000 + 1,048,576 bytes, far over the 2,000 allowed. The build succeeds
    // only because the size from the listing bounds what is read.
    std::ofstream(tmp_.share() / "small.txt", std::ios::app) << std::string(1 << 20, 'g');
    ArchiveBudget budget({2000, 1 << 20});
    auto built = build_archive(share_, listed, budget);
    ASSERT_TRUE(built);
    const Contents expected = {{"small.txt", std::string(1000, 's')}};
    EXPECT_EQ(contents_of(temp_.files().front().string()), expected);
    EXPECT_LT(budget.in_use(), 2000u);
}

TEST_F(BuildArchive, AFailureLeavesNoFileAndGivesTheSpaceBack) {
    // Met in a folder, a dangling link is a file that cannot be read.
    tmp_.link("share/sub/dangling", "gone");
    ArchiveBudget budget;
    // Going over a limit comes back as a value, but a file that cannot be read throws; the budget
    // must be given back on this way out too.
    EXPECT_THROW(build_archive(share_, members({"small.txt", "sub"}), budget), std::system_error);
    EXPECT_TRUE(temp_.files().empty());
    EXPECT_EQ(budget.in_use(), 0u);

    PrivateTemp missing(tmp_.root() / "temp" / "gone");
    // The constructor has just made this folder. Removing it leaves TMPDIR naming a place where no
    // temporary file can be created.
    fs::remove(tmp_.root() / "temp" / "gone");
    EXPECT_THROW(build_archive(share_, members({"small.txt"}), budget), TempFileError);
    EXPECT_EQ(budget.in_use(), 0u);
}

}  // namespace
}  // namespace razorezi
