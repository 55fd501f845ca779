/*
 * Checks that a share resolves, opens, creates and removes things inside its own folder, and that
 * links and ".." cannot lead it elsewhere. The fixture builds the tree drawn below afresh for each
 * test, with links that stay inside, lead out, loop or dangle. Tests pass a path to locate and use
 * the resulting location for opening or for remove_tree, or give the path straight to open_file.
 * Several change the tree between those steps to see which file or folder is then reached.
 * Outcomes are compared with the real file system next to the share, so a change outside it shows
 * up.
 */
#include "share/share.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <string>

#include "temp_share.hpp"

namespace razorezi {
namespace {

using testing::TempShare;

// share/            sub/a.txt, sub/b.txt, in_link -> sub/a.txt, out_link -> ../outside,
//                   loop -> loop, dangling_in -> missing, dangling_out -> ../outside/missing,
//                   abs_in -> <share>/sub, abs_out_link -> <root>/outside/secret.txt,
//                   l_dir -> ../outside, weird -> nonexistent/../l_dir,
//                   back_in -> ../share/sub, up_down -> sub/../sub/b.txt
// share2/a.txt      a sibling whose name begins with the share's name
// outside/secret.txt
class ShareTest : public ::testing::Test {
protected:
    ShareTest() {
        tmp.file("share/sub/a.txt", "a");
        tmp.file("share/sub/b.txt", "b");
        tmp.file("share2/a.txt", "x");
        tmp.file("outside/secret.txt", "s");
        tmp.link("share/in_link", "sub/a.txt");
        tmp.link("share/out_link", "../outside");
        // The target is an absolute path inside the share, so an absolute link must be judged by
        // where it leads and not refused for its form.
        tmp.link("share/abs_in", tmp.share() / "sub");
        tmp.link("share/abs_out_link", tmp.root() / "outside" / "secret.txt");
        tmp.link("share/loop", "loop");
        tmp.link("share/dangling_in", "missing");
        tmp.link("share/dangling_out", "../outside/missing");
        tmp.link("share/l_dir", "../outside");
        tmp.link("share/weird", "nonexistent/../l_dir");
        tmp.link("share/back_in", "../share/sub");
        tmp.link("share/up_down", "sub/../sub/b.txt");
    }

    // Must stay declared before share, whose initializer calls tmp.open(). Members are destroyed
    // in reverse, so the share is gone before its folder is. The share is already open when the
    // constructor body fills the tree.
    TempShare tmp;
    Share share = tmp.open();
};

TEST_F(ShareTest, AcceptedPathsLeadToTheirResolvedPlace) {
    const std::string root = tmp.share().string();
    struct Case {
        std::string rel;
        std::string path;  // share-relative, links resolved
        bool exists;
    };
    // Dots in the request are folded as text, so "sub/b.txt/../a.txt" is accepted although b.txt
    // is no folder. Links are then followed: "dangling_in/below" becomes "missing/below", which is
    // accepted with exists() false, as a place that may still be created.
    const Case cases[] = {
        {"", "", true},
        {".", "", true},
        {"sub/..", "", true},
        {"sub\\..\\.", "", true},
        {"sub/a.txt", "sub/a.txt", true},
        {"sub\\a.txt", "sub/a.txt", true},
        {"sub//./a.txt", "sub/a.txt", true},
        {"sub/b.txt/../a.txt", "sub/a.txt", true},
        {"in_link", "sub/a.txt", true},
        {"abs_in/a.txt", "sub/a.txt", true},
        {"back_in/b.txt", "sub/b.txt", true},
        {"up_down", "sub/b.txt", true},
        {"not/there/yet.txt", "not/there/yet.txt", false},
        {"sub/new.txt", "sub/new.txt", false},
        {"dangling_in", "missing", false},
        {"dangling_in/below", "missing/below", false},
        {root + "/sub/a.txt", "sub/a.txt", true},
        {"\\" + root.substr(1) + "\\sub\\a.txt", "sub/a.txt", true},
        {root + "/../share/sub", "sub", true},
        {"ab:c/../sub", "sub", true},  // a colon not second is no drive designator
        {"sub/\xff\xfe.txt", "sub/\xff\xfe.txt", false},
    };
    for (const auto& [rel, path, exists] : cases) {
        const auto got = share.locate(rel);
        ASSERT_TRUE(got) << rel << ": " << describe(got.error());
        EXPECT_EQ(got->path, path) << rel;
        EXPECT_EQ(got->exists(), exists) << rel;
    }
}

TEST_F(ShareTest, PathsThatLeadOutOrLoopAreRefused) {
    using namespace std::string_literals;
    const std::string long_name(300, 'n');
    // A link is refused for where it ends, even when that target does not exist, as with
    // dangling_out. The name with the zero byte needs the "s" suffix, or the literal would shrink
    // to the valid "sub/a.txt".
    const std::string cases[] = {
        "..",
        "../outside/secret.txt",
        "sub/../../outside/secret.txt",
        "..\\share2\\a.txt",
        (tmp.root() / "share2" / "a.txt").string(),
        "/etc/passwd",
        "C:\\x",
        "out_link",
        "out_link/secret.txt",
        "abs_out_link",
        "dangling_out",
        "loop",
        "loop/x",
        "l_dir/secret.txt",
        "weird",
        "weird/secret.txt",
        "sub/a.txt/x",
        "sub/a.txt\0/../../../outside"s,
        long_name,
        std::string(5000, 'a'),
        "../SHARE/sub/a.txt",
    };
    for (const auto& rel : cases) {
        const auto got = share.locate(rel);
        EXPECT_FALSE(got) << rel;
        if (!got) {
            // The refusal comes from resolving the path, before an open is tried; the FIFO test
            // below expects FsAction::open instead.
            EXPECT_EQ(got.error().action, FsAction::resolve) << rel;
        }
    }
}

TEST_F(ShareTest, AHandleKeepsNamingWhatWasResolvedAfterItsFolderIsSwapped) {
    auto location = share.locate("sub/a.txt");
    ASSERT_TRUE(location);
    std::filesystem::rename(tmp.share() / "sub", tmp.share() / "sub.old");
    // The name "sub" now leads outside, where the next line puts an a.txt holding "s", so
    // following the name again would read the wrong byte.
    std::filesystem::create_directory_symlink(tmp.root() / "outside", tmp.share() / "sub");
    std::filesystem::copy_file(tmp.root() / "outside" / "secret.txt", tmp.root() / "outside" / "a.txt");

    const auto file = share.open_file(*location);
    ASSERT_TRUE(file);
    char byte = 0;
    ASSERT_EQ(::read(file->fd.get(), &byte, 1), 1);
    EXPECT_EQ(byte, 'a');  // the share's file, not the one outside
    // The same path given as text is resolved afresh, meets the new link and is refused.
    EXPECT_FALSE(share.open_file("sub/a.txt"));
}

TEST_F(ShareTest, OnlyRegularFilesAreOpenedAndNothingBlocks) {
    ASSERT_EQ(::mkfifo((tmp.share() / "pipe").c_str(), 0600), 0);
    tmp.link("share/pipe_link", "pipe");
    const auto started = std::chrono::steady_clock::now();
    // A FIFO, a link to it, a folder, the share itself and a device outside the share: none of
    // them is a regular file inside it.
    for (const char* rel : {"pipe", "pipe_link", "sub", "", "/dev/null"}) {
        const auto file = share.open_file(rel);
        EXPECT_FALSE(file) << rel;
    }
    // Opening a FIFO for reading without O_NONBLOCK would wait for a writer forever.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    const auto pipe = share.open_file("pipe");
    ASSERT_FALSE(pipe);
    // The FIFO lies inside the share, so it resolves; it is turned down only when opened.
    EXPECT_EQ(pipe.error().action, FsAction::open);
    EXPECT_TRUE(share.open_file("in_link"));
}

TEST_F(ShareTest, FoldersAreMadeInsideAndNeverThroughALinkThatLeadsOut) {
    std::vector<std::string> created;
    auto made = share.make_folders("sub", {"x", "y"}, created);
    ASSERT_TRUE(made);
    // created lists the new folders relative to the share, parents before children; "sub" existed
    // already and is not among them.
    EXPECT_EQ(created, (std::vector<std::string>{"sub/x", "sub/x/y"}));
    EXPECT_TRUE(std::filesystem::is_directory(tmp.share() / "sub" / "x" / "y"));

    created.clear();
    EXPECT_TRUE(share.make_folders("", {"abs_in", "z"}, created));  // a link inside is followed
    // abs_in leads to sub, so the new folder appears there.
    EXPECT_TRUE(std::filesystem::is_directory(tmp.share() / "sub" / "z"));

    created.clear();
    const auto out = share.make_folders("", {"l_dir", "planted"}, created);
    ASSERT_FALSE(out);
    EXPECT_FALSE(std::filesystem::exists(tmp.root() / "outside" / "planted"));
    // The link is refused before the first folder is made, so there is nothing to report as
    // created.
    EXPECT_TRUE(created.empty());
}

TEST_F(ShareTest, RemovingAFolderLeavesWhatItsLinksPointToAlone) {
    tmp.folder("share/photos/deep/deeper");
    tmp.file("share/photos/a.jpg", "x");
    tmp.file("share/photos/deep/deeper/b.jpg", "x");
    tmp.link("share/photos/link-to-outside", tmp.root() / "outside");
    tmp.link("share/photos/deep/file-link", tmp.root() / "outside" / "secret.txt");
    tmp.link("share/photos/dangling", tmp.root() / "nowhere");

    const auto location = share.locate("photos");
    ASSERT_TRUE(location);
    // The location says what to remove; the second argument is the name that failures are reported
    // under, as the next test shows. Links must be unlinked themselves, not entered.
    EXPECT_TRUE(remove_tree(*location, "photos"));
    // symlink_status does not follow links, so a leftover under this name would be seen even if it
    // were a dangling link.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(tmp.share() / "photos")));
    EXPECT_TRUE(std::filesystem::exists(tmp.root() / "outside" / "secret.txt"));
}

TEST_F(ShareTest, RemovalFailuresNameTheEntryAsTheSystemDoes) {
    // The permission bits taken away below do not bind root, so the removal would succeed and
    // there would be no failure to check.
    if (::geteuid() == 0) GTEST_SKIP() << "root may remove anything";
    tmp.folder("share/locked/inner");
    tmp.file("share/locked/inner/x.txt", "x");
    // Removing an entry needs write permission on its folder. With read and execute left, inner
    // can still be listed and entered, so the failure falls on x.txt and not on inner.
    std::filesystem::permissions(tmp.share() / "locked" / "inner", std::filesystem::perms::owner_read |
                                                                       std::filesystem::perms::owner_exec);
    const auto location = share.locate("locked");
    ASSERT_TRUE(location);
    const auto removed = remove_tree(*location, "locked");
    // Given back before the assertions, which may leave the test early; otherwise the temporary
    // tree could not be cleaned up.
    std::filesystem::permissions(tmp.share() / "locked" / "inner", std::filesystem::perms::owner_all);
    ASSERT_FALSE(removed);
    EXPECT_EQ(describe(removed.error()), "[Errno 13] Permission denied: 'locked/inner/x.txt'");
}

// Lowers the descriptor limit for one scope.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        lowered.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

TEST_F(ShareTest, ATreeDeeperThanTheDescriptorLimitIsRemoved) {
    constexpr int DEPTH = 1500;
    // Each folder is named "d" and lies in the one before, giving a chain of 1500 levels.
    std::vector<std::string> names(DEPTH, "d");
    std::vector<std::string> created;
    ASSERT_TRUE(share.make_folders("", names, created));
    const auto location = share.locate("d");
    ASSERT_TRUE(location);
    {
        // With 256 descriptors, a removal that held one open for each of the 1500 levels would run
        // out. The limit covers the removal alone; building and locating the tree happen before
        // it.
        const DescriptorLimit limit(256);
        const auto removed = remove_tree(*location, "d");
        EXPECT_TRUE(removed) << describe(removed.error());
    }
    EXPECT_FALSE(std::filesystem::exists(tmp.share() / "d"));
}

}  // namespace
}  // namespace razorezi
