// The staging folder of resumable uploads: outside the share for every
// client path, cleared at opening, removed with its owner, and left by a
// rename that never replaces anything.
#include "share/staging_area.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/zip_members.hpp"
#include "platform/file_io.hpp"
#include "share/listing.hpp"
#include "share/staging_folder.hpp"
#include "temp_share.hpp"

namespace razorezi {
namespace {

namespace fs = std::filesystem;
using testing::TempShare;

// A std::string of its own, so that the cases below can join it to literals with +.
const std::string STAGING(STAGING_FOLDER);

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a missing file fails the comparison in the test instead of throwing.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// share/.razorezi-incoming/up.bin      bytes of an upload in progress
// share/sub/.razorezi-incoming/x.txt   a folder of that name elsewhere is the share's own
// share/to_staging -> .razorezi-incoming, share/sub/up -> ../.razorezi-incoming/up.bin
class StagingRule : public ::testing::Test {
protected:
    // The body runs after both members are built, so these entries appear in a share that is
    // already open.
    StagingRule() {
        tmp.file("share/" + STAGING + "/up.bin", "in progress");
        tmp.file("share/sub/" + STAGING + "/x.txt", "x");
        tmp.file("share/a.txt", "a");
        // A relative target counts from the folder holding the link: the bare name reaches the
        // staging folder from the share top, while the link in sub has to climb one level first.
        tmp.link("share/to_staging", STAGING);
        tmp.link("share/sub/up", "../" + STAGING + "/up.bin");
    }

    TempShare tmp;
    // Has to stay below tmp: members are built in order, and this one is opened from the folder
    // tmp makes. In reverse, the share is closed before that folder is deleted.
    Share share = tmp.open();
};

TEST_F(StagingRule, NoClientPathReachesTheStagingFolder) {
    // The same place spelled by name, with dots, with a backslash, as an absolute path and through
    // links to the folder or to the file in it. A check of the first path component alone would
    // pass most of these.
    const std::string cases[] = {
        STAGING,
        STAGING + "/up.bin",
        "./" + STAGING + "/up.bin",
        "sub/../" + STAGING + "/up.bin",
        STAGING + "\\up.bin",
        (tmp.share() / STAGING / "up.bin").string(),
        "to_staging",
        "to_staging/up.bin",
        "sub/up",
        STAGING + "/missing.bin",
    };
    for (const auto& rel : cases) {
        const auto found = share.locate(rel);
        ASSERT_FALSE(found) << rel;
        EXPECT_EQ(found.error().action, FsAction::resolve) << rel;
        // up.bin exists and missing.bin does not, yet both answer ENOENT, so a client cannot tell
        // from the error whether an upload is in progress.
        EXPECT_EQ(found.error().code, ENOENT) << rel;
        EXPECT_FALSE(share.open_file(rel)) << rel;
    }
    // Links to it are entries of the share; what lies in it is not.
    EXPECT_TRUE(share.has_entry("to_staging"));
    const std::string inside[] = {STAGING + "/up.bin", "to_staging/up.bin", "sub/../" + STAGING + "/up.bin"};
    for (const auto& rel : inside) EXPECT_FALSE(share.has_entry(rel)) << rel;
    std::vector<std::string> made;
    // The name is tried as the base folder and then as the first folder to make below the top;
    // refusing only one of them would still let "planted" in.
    EXPECT_FALSE(share.make_folders(STAGING, {"planted"}, made));
    EXPECT_FALSE(share.make_folders("", {STAGING, "planted"}, made));
    EXPECT_FALSE(fs::exists(tmp.share() / STAGING / "planted"));
}

TEST_F(StagingRule, OnlyTheFolderAtTheShareTopIsStaging) {
    // Place decides, not the name: sub holds a folder of the same name that stays reachable. The
    // empty path is the share top itself.
    const std::string cases[] = {"sub/" + STAGING + "/x.txt", "a.txt", "sub", ""};
    for (const auto& rel : cases) {
        EXPECT_TRUE(share.locate(rel)) << rel;
    }
    EXPECT_TRUE(share.open_file("sub/" + STAGING + "/x.txt"));
}

TEST_F(StagingRule, ListingAndArchivesLeaveItOut) {
    const auto listed = list_files_json(share, STAGING);
    EXPECT_EQ(listed, list_files_json(share, ""));  // a path that is no folder of the share lists the top
    EXPECT_EQ(listed.find("up.bin"), std::string::npos);

    const auto top = share.locate("");
    ASSERT_TRUE(top);
    std::vector<ZipMember> members;
    collect_zip_members(share, *top, members);
    std::vector<std::string> sources;
    for (const auto& member : members) sources.push_back(member.source);
    std::sort(sources.begin(), sources.end());
    // Sorted first, so the order of collection does not matter. The exact list also shows that
    // neither link, to_staging nor sub/up, becomes a member, while the file in sub's folder of the
    // same name does.
    EXPECT_EQ(sources, (std::vector<std::string>{"a.txt", "sub/" + STAGING + "/x.txt"}));
}

// Turns a failed opening into an exception carrying its description, so a test stops there. The
// caller owns the area, and destroying it removes the staging folder.
std::unique_ptr<StagingArea> open_staging(const Share& share) {
    auto opened = StagingArea::open(share);
    if (!opened) throw std::runtime_error(describe(opened.error()));
    return std::move(*opened);
}

TEST(StagingArea, OpeningClearsWhatACrashedRunLeftAndClosingRemovesTheFolder) {
    TempShare tmp;
    tmp.file("share/" + STAGING + "/old.bin", "left behind");
    tmp.file("share/" + STAGING + "/deep/er.bin", "also");
    tmp.file("outside/kept.txt", "kept");
    const Share share = tmp.open();
    {
        auto staging = open_staging(share);
        // Opening clears the leftovers, nested ones included, and leaves no empty folder behind;
        // the folder comes back with the first create.
        EXPECT_FALSE(fs::exists(tmp.share() / STAGING));
        ASSERT_TRUE(staging->create("abc"));
        EXPECT_TRUE(fs::exists(tmp.share() / STAGING / "abc"));
    }
    // The block above ended the area's life with "abc" still in it, so closing removes unfinished
    // uploads along with the folder.
    EXPECT_FALSE(fs::exists(tmp.share() / STAGING));
    EXPECT_EQ(read_all(tmp.root() / "outside" / "kept.txt"), "kept");
}

TEST(StagingArea, TheFolderExistsOnlyWhileItHoldsAnUpload) {
    TempShare tmp;
    tmp.folder("share/dest");
    const Share share = tmp.open();
    auto staging = open_staging(share);
    const auto dest = share.open_folder("dest");
    ASSERT_TRUE(dest);
    // Looks at the disk anew at each call, so the same lambda serves before and after every step.
    const auto folder_there = [&] { return fs::exists(tmp.share() / STAGING); };
    EXPECT_FALSE(folder_there());
    ASSERT_TRUE(staging->create("a"));
    ASSERT_TRUE(staging->create("b"));
    ASSERT_TRUE(staging->remove("a"));
    EXPECT_TRUE(folder_there()) << "b is still in progress";
    // The destination is given as an open folder's descriptor plus a name in it, not as a path.
    // Moving out the last upload counts like removing it: the folder goes too.
    ASSERT_TRUE(staging->move_out("b", dest->fd.get(), "b.txt"));
    EXPECT_FALSE(folder_there()) << "gone with the last upload";
    ASSERT_TRUE(staging->create("c")) << "made again for the next one";
    ASSERT_TRUE(staging->remove("c"));
    EXPECT_FALSE(folder_there());
    EXPECT_TRUE(staging->remove("c")) << "gone already: no failure";
}

TEST(StagingArea, ALinkInItsPlaceIsRemovedAsALink) {
    TempShare tmp;
    tmp.file("outside/kept.txt", "kept");
    tmp.link("share/" + STAGING, tmp.root() / "outside");
    const Share share = tmp.open();
    auto staging = open_staging(share);
    // is_symlink looks at the entry itself, whereas exists would follow it. The file behind the
    // link must survive, which shows that clearing did not walk through it.
    EXPECT_FALSE(fs::is_symlink(tmp.share() / STAGING));
    EXPECT_EQ(read_all(tmp.root() / "outside" / "kept.txt"), "kept");
    ASSERT_TRUE(staging->create("abc"));
    // Had the link been left in place, create would have put the upload into the outside folder.
    EXPECT_FALSE(fs::exists(tmp.root() / "outside" / "abc"));
}

TEST(StagingArea, AFolderMadeAfreshByALaterRunIsNotRemoved) {
    TempShare tmp;
    const Share share = tmp.open();
    auto first = open_staging(share);
    ASSERT_TRUE(first->create("old"));
    // Opening the second area clears the folder with "old" in it, and its create then makes a new
    // folder at the same path. The first area must recognise that this one is not its own.
    auto second = open_staging(share);  // the launcher serving the folder again
    ASSERT_TRUE(second->create("new"));
    first->remove_folder();
    EXPECT_TRUE(fs::exists(tmp.share() / STAGING / "new"));
    EXPECT_FALSE(fs::exists(tmp.share() / STAGING / "old"));
    // remove_folder also ends the first area's use: from then on it refuses new uploads.
    EXPECT_FALSE(first->create("later")) << "closed";
}

TEST(StagingArea, BytesWrittenAtOffsetsMoveOutWithoutReplacing) {
    TempShare tmp;
    tmp.file("share/dest/taken.txt", "old");
    const Share share = tmp.open();
    auto staging = open_staging(share);
    ASSERT_TRUE(staging->create("id1"));
    {
        auto file = staging->open_for_writing("id1");
        ASSERT_TRUE(file);
        // The later part goes first: "world" at offset 6, then the six bytes of "hello " at 0 to
        // 5. Together they read "hello world", whatever the order of arrival.
        ASSERT_EQ(platform::write_at(file->get(), "world", 6), 0);
        ASSERT_EQ(platform::write_at(file->get(), "hello ", 0), 0);
    }
    const auto dest = share.open_folder("dest");
    ASSERT_TRUE(dest);
    // A refused move leaves the upload where it was, which is why the same id can be tried again
    // below and succeeds at the third name.
    const auto clash = staging->move_out("id1", dest->fd.get(), "taken.txt");
    ASSERT_FALSE(clash);
    EXPECT_EQ(clash.error().code, EEXIST);
    EXPECT_EQ(read_all(tmp.share() / "dest" / "taken.txt"), "old");

    // A check that follows links would find nothing here and call the name free. EEXIST shows that
    // the link itself occupies the name, and nothing is created at its target.
    fs::create_symlink(tmp.root() / "nowhere", tmp.share() / "dest" / "dangling");
    const auto on_link = staging->move_out("id1", dest->fd.get(), "dangling");
    ASSERT_FALSE(on_link);
    EXPECT_EQ(on_link.error().code, EEXIST);
    EXPECT_FALSE(fs::exists(tmp.root() / "nowhere"));

    ASSERT_TRUE(staging->move_out("id1", dest->fd.get(), "new.txt"));
    EXPECT_EQ(read_all(tmp.share() / "dest" / "new.txt"), "hello world");
    // Moved, not copied: the id is no longer known in the staging folder.
    EXPECT_FALSE(staging->open_for_writing("id1"));
}

TEST(StagingArea, TellsTheFreeSpaceOfTheSharesVolume) {
    TempShare tmp;
    const Share share = tmp.open();
    auto staging = open_staging(share);
    const auto free_bytes = staging->available_bytes();
    ASSERT_TRUE(free_bytes);
    // `available` is what an unprivileged process may use, which can be less than all free blocks.
    const auto space = fs::space(tmp.share());
    // Other programs write on the same volume meanwhile: the same figure
    // within a wide margin.
    EXPECT_NEAR(static_cast<double>(*free_bytes), static_cast<double>(space.available), 512.0 * 1024 * 1024);
}

}  // namespace
}  // namespace razorezi
