/*
 * Runs the calls that make, rename and move entries against a real temporary share, and checks
 * both the result they return and what is then on disk. A success gives the entry's new path
 * relative to the share; a failure gives a code, the step that failed and a name. A file outside
 * the share stands by to show that neither links nor ".." reach it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "share/entry_changes.hpp"
#include "share/share.hpp"
#include "share/staging_folder.hpp"
#include "temp_share.hpp"

namespace razorezi {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a lost file fails a comparison with its
// expected content.
std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class EntryChanges : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.file("share/a.txt", "a");
        tmp.file("share/b.txt", "b");
        tmp.folder("share/docs/inner");
        tmp.file("outside/victim.txt", "victim");
    }
    // Finds the target folder for a move, where "" stands for the share's root. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    Location folder_at(std::string_view path) {
        auto found = share.locate(path);
        EXPECT_TRUE(found);
        return std::move(*found);
    }

    // Must stay above `share`, whose initializer calls it. Members are destroyed in reverse, so
    // the share is closed before its folder is removed.
    testing::TempShare tmp;
    Share share = tmp.open();
};

TEST_F(EntryChanges, EachChangeGivesTheNewPath) {
    // The steps build on each other: a.txt becomes c.txt, goes down into docs/inner and comes back
    // to the root, each call using the path the one before it gave.
    EXPECT_EQ(*make_new_folder(share, "docs", "fresh"), "docs/fresh");
    EXPECT_TRUE(fs::is_directory(tmp.share() / "docs" / "fresh"));
    EXPECT_EQ(*rename_entry(share, "a.txt", "c.txt"), "c.txt");
    EXPECT_EQ(text_of(tmp.share() / "c.txt"), "a");
    EXPECT_EQ(*move_entry_into(share, "c.txt", folder_at("docs/inner")), "docs/inner/c.txt");
    EXPECT_EQ(*move_entry_into(share, "docs/inner/c.txt", folder_at("")), "c.txt");
}

TEST_F(EntryChanges, ATakenNameIsNamedAndNothingIsReplaced) {
    tmp.file("share/docs/a.txt", "other a");
    struct Case {
        const char* what;
        FsResult<std::string> result;
        const char* taken;
    };
    // All six calls run while this table is filled, before the first check, so the contents
    // compared at the end have been through every attempt.
    const Case cases[] = {
        {"new folder over a file", make_new_folder(share, "", "a.txt"), "a.txt"},
        {"new folder over a folder", make_new_folder(share, "", "docs"), "docs"},
        {"rename onto a file", rename_entry(share, "a.txt", "b.txt"), "b.txt"},
        {"rename onto a folder", rename_entry(share, "b.txt", "docs"), "docs"},
        {"move onto a file", move_entry_into(share, "a.txt", folder_at("docs")), "docs/a.txt"},
        {"move into its own folder", move_entry_into(share, "b.txt", folder_at("")), "b.txt"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.result) << c.what;
        // Moving a file into the folder it is already in is reported as a taken name too, not as a
        // success that changed nothing.
        EXPECT_EQ(c.result.error().code, EEXIST) << c.what;
        EXPECT_EQ(c.result.error().name, c.taken) << c.what;
    }
    EXPECT_EQ(text_of(tmp.share() / "a.txt"), "a");
    EXPECT_EQ(text_of(tmp.share() / "b.txt"), "b");
    EXPECT_EQ(text_of(tmp.share() / "docs" / "a.txt"), "other a");
}

TEST_F(EntryChanges, AFolderNeverMovesIntoItselfOrBelowEvenByALink) {
    // The link's own path, "way-in", does not lie below docs; only the place it leads to does. The
    // move must therefore be judged by the resolved folder.
    tmp.link("share/way-in", tmp.share() / "docs" / "inner");
    for (const char* target : {"docs", "docs/inner", "way-in"}) {
        const auto moved = move_entry_into(share, "docs", folder_at(target));
        ASSERT_FALSE(moved) << target;
        EXPECT_EQ(moved.error().code, EINVAL) << target;
    }
    EXPECT_TRUE(fs::is_directory(tmp.share() / "docs" / "inner"));
}

TEST_F(EntryChanges, ALinkIsChangedItselfAndNothingIsMadeThroughOneLeadingOut) {
    tmp.link("share/link-out", tmp.root() / "outside" / "victim.txt");
    tmp.link("share/folder-out", tmp.root() / "outside");
    // The link is renamed even though its target lies outside, because the change applies to the
    // link and does not follow it.
    EXPECT_EQ(*rename_entry(share, "link-out", "renamed"), "renamed");
    EXPECT_TRUE(fs::is_symlink(tmp.share() / "renamed"));
    EXPECT_EQ(*move_entry_into(share, "folder-out", folder_at("docs")), "docs/folder-out");
    EXPECT_TRUE(fs::is_symlink(tmp.share() / "docs" / "folder-out"));
    // Here the link would have to be followed to reach the parent folder, so the call fails while
    // resolving and nothing is made outside.
    const auto planted = make_new_folder(share, "docs/folder-out", "planted");
    ASSERT_FALSE(planted);
    EXPECT_EQ(planted.error().action, FsAction::resolve);
    EXPECT_FALSE(share.locate("docs/folder-out"));
    EXPECT_EQ(text_of(tmp.root() / "outside" / "victim.txt"), "victim");
    EXPECT_FALSE(fs::exists(tmp.root() / "outside" / "planted"));
}

TEST_F(EntryChanges, TheStagingFolderAndPathsOutsideNameNothing) {
    tmp.folder(std::string("share/") + std::string(STAGING_FOLDER));
    // Each call fails at resolving, before any change is tried: the staging folder is treated like
    // a missing entry, ".." does not climb out, and the empty path, the root itself, cannot be
    // renamed.
    for (const auto& result : {rename_entry(share, std::string(STAGING_FOLDER), "visible"),
                               rename_entry(share, "../outside/victim.txt", "x"),
                               make_new_folder(share, std::string(STAGING_FOLDER), "x"),
                               move_entry_into(share, "../outside", folder_at("docs")),
                               rename_entry(share, "missing.txt", "x"), rename_entry(share, "", "x")}) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().action, FsAction::resolve);
    }
    EXPECT_TRUE(fs::is_directory(tmp.share() / STAGING_FOLDER));
}

}  // namespace
}  // namespace razorezi
