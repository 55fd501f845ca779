/*
 * Moves staged uploads to their final names in a temporary share and checks both the path and the
 * bytes that arrive, then checks the function that measures those names beforehand. The fixture
 * opens a share and a staging area in it; its place() helper stages content that names its own
 * upload, moves it and returns the stored path. The stamp is a constant, so expected paths can be
 * written out. The staging folder lies inside the share and goes away with its last upload, which
 * matters wherever a test lists the share.
 */
#include "uploads/tus/upload_placement.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "../../share/temp_share.hpp"
#include "platform/file_io.hpp"
#include "share/staging_folder.hpp"

namespace razorezi {
namespace {

namespace fs = std::filesystem;

// A plain pointer, so it has to be wrapped in std::string before a literal can be added to it.
constexpr const char* STAMP = "20250131_090507_";

// A file that cannot be opened reads as empty, which still fails the comparisons here, since the
// expected contents are not empty.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every path below `folder`, relative, links not entered.
std::set<std::string> tree(const fs::path& folder) {
    std::set<std::string> found;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        found.insert(fs::relative(it->path(), folder).string());
    return found;
}

class Placement : public ::testing::Test {
protected:
    // An upload's complete bytes in the staging area.
    void stage(const std::string& id, const std::string& content) {
        auto file = staging->create(id);
        // A fatal assertion leaves only stage(), so after a failed staging place() still goes on
        // and reports its own failure.
        ASSERT_TRUE(file);
        ASSERT_EQ(platform::write_at(file->get(), content, 0), 0);
    }
    // Returns the path relative to the share, or an empty string on failure, so that the caller's
    // comparison fails as well.
    std::string place(const std::string& id, const std::string& filename, const std::string& dir = "") {
        stage(id, "bytes of " + id);
        const auto placed = place_upload(share, *staging, id, UploadMetadata{filename, dir, "", ""}, STAMP);
        EXPECT_TRUE(placed) << (placed ? "" : describe(placed.error()));
        return placed ? *placed : "";
    }

    // The order of the members matters: share is opened from tmp and staging from share, and they
    // are destroyed in reverse.
    testing::TempShare tmp;
    const Share share = tmp.open();
    // Fatal assertions cannot be used in a lambda that returns a value, so a failed open throws
    // and the test fails there.
    std::unique_ptr<StagingArea> staging = [this] {
        auto opened = StagingArea::open(share);
        if (!opened) throw std::runtime_error(describe(opened.error()));
        return std::move(*opened);
    }();
};

TEST_F(Placement, NamesFollowTheUploadRulesAndStayInsideTheShare) {
    tmp.folder("share/photos/2024");
    // Must exist, so that "../outside" below is turned down for lying outside the share and not
    // for being missing.
    tmp.folder("outside");
    struct Case {
        std::string filename;
        std::string dir;
        std::string stored;
    };
    // A folder that is missing, outside the share or the staging folder itself falls back to the
    // top of the share. In "../../x.txt" each ".." becomes "file" and the first component takes
    // the stamp. A name that repeats the open folder, as "photos/2024/d.jpg" does, loses that
    // prefix, so the folder is not nested in itself.
    const Case cases[] = {
        {"photo.jpg", "", std::string(STAMP) + "photo.jpg"},
        {"Trip/day 1/b.jpg", "", std::string(STAMP) + "Trip/day 1/b.jpg"},
        {"a?b.txt", "", std::string(STAMP) + "a_b.txt"},
        {"../../x.txt", "", std::string(STAMP) + "file/file/x.txt"},
        {"/etc/passwd", "", std::string(STAMP) + "file/etc/passwd"},
        {"C:\\x\\y.txt", "", std::string(STAMP) + "file/x/y.txt"},
        {"ctl\x01\x1f.txt", "", std::string(STAMP) + "ctl\x01\x1f.txt"},
        {"c.jpg", "photos/2024", "photos/2024/" + std::string(STAMP) + "c.jpg"},
        {"photos/2024/d.jpg", "photos/2024", "photos/2024/" + std::string(STAMP) + "d.jpg"},
        {"e.jpg", "missing", std::string(STAMP) + "e.jpg"},
        {"f.jpg", "../outside", std::string(STAMP) + "f.jpg"},
        {"g.jpg", std::string(STAGING_FOLDER), std::string(STAMP) + "g.jpg"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A fresh id for each row gives each file different bytes, so reading them back proves
        // which upload landed there.
        const std::string id = "u" + std::to_string(++n);
        EXPECT_EQ(place(id, c.filename, c.dir), c.stored) << c.filename;
        EXPECT_EQ(read_all(tmp.share() / c.stored), "bytes of " + id) << c.filename;
    }
    EXPECT_TRUE(fs::is_empty(tmp.root() / "outside"));
    EXPECT_FALSE(fs::exists(tmp.share() / STAGING_FOLDER)) << "gone with the last upload";
}

TEST_F(Placement, AnUploadWithoutANameIsStoredAsFile) {
    EXPECT_EQ(place("u1", ""), std::string(STAMP) + "file");
}

TEST_F(Placement, ATakenNameGetsACounterAndNothingIsReplaced) {
    // The plain name and counter 1 are taken by files, counter 2 by a link out of the share. The
    // link has to count as taken too: following it would overwrite the victim, so the upload ends
    // up at counter 3.
    tmp.file("share/" + std::string(STAMP) + "a.txt", "old");
    tmp.file("share/1_" + std::string(STAMP) + "a.txt", "old one");
    tmp.file("outside/victim.txt", "untouched");
    tmp.link("share/2_" + std::string(STAMP) + "a.txt", tmp.root() / "outside" / "victim.txt");
    EXPECT_EQ(place("u1", "a.txt"), "3_" + std::string(STAMP) + "a.txt");
    EXPECT_EQ(read_all(tmp.share() / (std::string(STAMP) + "a.txt")), "old");
    EXPECT_EQ(read_all(tmp.share() / ("1_" + std::string(STAMP) + "a.txt")), "old one");
    EXPECT_EQ(read_all(tmp.root() / "outside" / "victim.txt"), "untouched");
}

TEST_F(Placement, FilesOfOneStampShareTheirFolder) {
    // The stamped folder is reused, not numbered. Only the third upload collides, and the counter
    // goes on the file itself, giving "1_a.jpg" inside the same "day 1".
    EXPECT_EQ(place("u1", "Trip/day 1/a.jpg"), std::string(STAMP) + "Trip/day 1/a.jpg");
    EXPECT_EQ(place("u2", "Trip/day 2/b.jpg"), std::string(STAMP) + "Trip/day 2/b.jpg");
    EXPECT_EQ(place("u3", "Trip/day 1/a.jpg"), std::string(STAMP) + "Trip/day 1/1_a.jpg");
    EXPECT_EQ(tree(tmp.share() / (std::string(STAMP) + "Trip")),
              (std::set<std::string>{"day 1", "day 1/a.jpg", "day 1/1_a.jpg", "day 2", "day 2/b.jpg"}));
}

TEST_F(Placement, AFailedMoveLeavesNoFolderBehind) {
    // Keeps the staging folder in use, so the exact listing at the end is known. The id placed
    // below was never staged, which is what makes the move fail.
    stage("other", "another upload in progress");
    const auto placed = place_upload(share, *staging, "never-staged", UploadMetadata{"New/Deep/x.txt", "", "", ""}, STAMP);
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().code, ENOENT);
    const std::string staging_folder(STAGING_FOLDER);
    EXPECT_EQ(tree(tmp.share()), (std::set<std::string>{staging_folder, staging_folder + "/other"}));
}

TEST(StorageNamesFit, EveryComponentWithRoomForACounter) {
    const testing::TempShare tmp;
    const Share share = tmp.open();
    // The stamp is 16 bytes, so 240 n's make 256, already past 255. In "Trip/..." the stamp goes
    // on "Trip"; the 250 d's would fit alone and are refused only for the room a counter needs.
    const std::pair<std::string, bool> cases[] = {
        {"a.txt", true},
        {std::string(200, 'n'), true},
        {std::string(240, 'n'), false},  // with the stamp and a counter, past 255 bytes
        {"Trip/" + std::string(250, 'd') + "/a.txt", false},
        {std::string(250, 'd') + "/a.txt", false},  // the stamp goes before the first folder
    };
    for (const auto& [filename, fits] : cases) {
        EXPECT_EQ(storage_names_fit(share, UploadMetadata{filename, "", "", ""}), fits) << filename.size();
    }
}

// The names measured are the ones placement makes: a page with a folder of
// a long name open sends that folder's path before each file's name, and
// placement drops it.
TEST(StorageNamesFit, MeasuresTheNamesBelowTheOpenFolder) {
    const testing::TempShare tmp;
    const std::string long_folder(250, 'f');
    tmp.folder("share/" + long_folder);
    const Share share = tmp.open();
    EXPECT_TRUE(storage_names_fit(share, UploadMetadata{long_folder + "/a.txt", long_folder, "", ""}));
    // With no open folder, or one that does not exist, the long name is not stripped and takes the
    // stamp: 250 + 16 = 266 bytes.
    EXPECT_FALSE(storage_names_fit(share, UploadMetadata{long_folder + "/a.txt", "", "", ""}));
    EXPECT_FALSE(storage_names_fit(share, UploadMetadata{long_folder + "/a.txt", "missing", "", ""}));
}

}  // namespace
}  // namespace razorezi
