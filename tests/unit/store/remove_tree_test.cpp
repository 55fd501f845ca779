/*
 * Checks that remove_tree deletes a single file or a whole folder, takes links away without
 * touching what they point to, and reports failure as a std::runtime_error. Each test works in a
 * fresh folder of its own: victims lie under "share", and "outside" holds a file that must
 * survive.
 */
#include "store/remove_tree.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace razorezi {
namespace {

namespace fs = std::filesystem;

class RemoveTreeTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep runs at the same time apart.
        root_ = fs::temp_directory_path() / ("remove_tree_" + std::to_string(::getpid()) + "_" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of the same name.
        fs::remove_all(root_);
        fs::create_directories(root_ / "share");
        fs::create_directories(root_ / "outside" / "keep");
        write(root_ / "outside" / "keep" / "precious.txt");
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& file) { std::ofstream(file) << "data"; }

    fs::path root_;
};

TEST_F(RemoveTreeTest, RemovesAFolderWithoutEnteringLinks) {
    const fs::path victim = root_ / "share" / "photos";
    fs::create_directories(victim / "deep" / "deeper");
    write(victim / "a.jpg");
    write(victim / "deep" / "deeper" / "b.jpg");
    fs::create_directory_symlink(root_ / "outside" / "keep", victim / "link-to-outside");
    fs::create_directory_symlink(root_ / "outside" / "keep", victim / "deep" / "another-link");
    fs::create_symlink(root_ / "outside" / "keep" / "precious.txt", victim / "file-link");
    fs::create_symlink(root_ / "nowhere", victim / "dangling");

    remove_tree(victim, "photos");

    // symlink_status does not follow links, so only a truly absent entry passes.
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    EXPECT_TRUE(fs::exists(root_ / "outside" / "keep" / "precious.txt"));
    EXPECT_TRUE(fs::exists(root_ / "share"));
}

TEST_F(RemoveTreeTest, RemovesASingleFile) {
    write(root_ / "share" / "a.txt");
    // A neighbour, to show that only the named file goes.
    write(root_ / "share" / "b.txt");
    remove_tree(root_ / "share" / "a.txt", "a.txt");
    EXPECT_FALSE(fs::exists(root_ / "share" / "a.txt"));
    EXPECT_TRUE(fs::exists(root_ / "share" / "b.txt"));
}

TEST_F(RemoveTreeTest, ReportsTheSystemMessageWithTheDisplayName) {
    try {
        remove_tree(root_ / "share" / "missing", "sub/missing");
        FAIL() << "removing a missing entry succeeded";
    } catch (const std::runtime_error& error) {
        // The message quotes the second argument, not the full path on disk.
        EXPECT_STREQ(error.what(), "[Errno 2] No such file or directory: 'sub/missing'");
    }
}

}  // namespace
}  // namespace razorezi
