// The share's confinement on Windows (or wine), against a fixture whose
// links the test script planted: symbolic links that stay inside the share
// and ones that lead out of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/file_read.hpp"
#include "platform/folder_ops.hpp"
#include "platform/path_text.hpp"
#include "share/share.hpp"

namespace razorezi {
namespace {

// The fixture (scripts/windows/test-platform makes it):
//   share/sub/a.txt "a", share/sub/b.txt "b", share/in_link -> sub/a.txt,
//   share/abs_in -> <share>/sub, share/out_link -> ../outside,
//   share/abs_out_link -> <root>/outside/secret.txt, share/loop -> loop
//   share/trap/inner/to_outside -> ../../../outside,
//   share/trap/inner/to_file -> <root>/outside/secret.txt,
//   share2/a.txt "x", outside/secret.txt "s", outside/deep/kept.txt
std::filesystem::path fixture_root() {
    const char* root = std::getenv("RAZOREZI_SHARE_FIXTURE");
    if (root == nullptr || *root == '\0') throw std::runtime_error("RAZOREZI_SHARE_FIXTURE is not set");
    return platform::path_of_utf8(root);
}

// Wine shows a POSIX symbolic link to Windows programs as what it names, not
// as a reparse point, and cannot remove one that names a folder.
bool under_wine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class WindowsShare : public ::testing::Test {
protected:
    WindowsShare() : root(fixture_root()), share(open(root / "share")) {}

    static Share open(const std::filesystem::path& folder) {
        auto opened = Share::open(folder);
        if (!opened) throw std::runtime_error(describe(opened.error()));
        return std::move(*opened);
    }

    std::string read_all(const OpenFile& file) {
        std::string bytes(64, '\0');
        bytes.resize(platform::read_at(file.fd.get(), bytes.data(), bytes.size(), 0));
        return bytes;
    }

    std::filesystem::path root;
    Share share;
};

TEST_F(WindowsShare, PathsInsideResolveWithLinksAndWithoutRegardToCase) {
    const std::string folder = share.folder();  // as Windows names it: a drive, backslashes
    ASSERT_GE(folder.size(), 3u);
    ASSERT_EQ(folder[1], ':') << folder;
    struct Case {
        std::string rel;
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {"sub/a.txt", "sub/a.txt", true},
        {"sub\\b.txt", "sub/b.txt", true},
        {"SUB/A.TXT", "sub/a.txt", true},  // spelled as the folder spells it
        {"in_link", "sub/a.txt", true},
        {"abs_in\\a.txt", "sub/a.txt", true},
        {folder + "\\sub\\a.txt", "sub/a.txt", true},                           // with the drive designator
        {folder.substr(2) + "\\sub\\a.txt", "sub/a.txt", true},                 // the share's drive implied
        {std::string(1, char(std::tolower(folder[0]))) + folder.substr(1) + "/sub", "sub", true},
        {"new/file.txt", "new/file.txt", false},
    };
    for (const auto& [rel, path, exists] : cases) {
        const auto got = share.locate(rel);
        ASSERT_TRUE(got) << rel << ": " << describe(got.error());
        EXPECT_EQ(got->path, path) << rel;
        EXPECT_EQ(got->exists(), exists) << rel;
    }
    const auto file = share.open_file("IN_LINK");
    ASSERT_TRUE(file);
    EXPECT_EQ(read_all(*file), "a");
}

TEST_F(WindowsShare, PathsLeadingOutAreRefused) {
    const std::string other_drive = share.folder()[0] == 'C' ? "D:\\x" : "C:\\x";
    const std::string cases[] = {
        "..",
        "../outside/secret.txt",
        "..\\share2\\a.txt",
        (root / "share2" / "a.txt").string(),
        other_drive,
        "out_link",
        "out_link/secret.txt",
        "abs_out_link",
        "loop",
        "sub/a.txt:hidden",  // an alternate data stream is no file of the share
        "sub/a.txt/x",
    };
    for (const auto& rel : cases) {
        const auto got = share.locate(rel);
        EXPECT_FALSE(got && got->exists()) << rel;
    }
    for (const auto& rel : {"out_link/secret.txt", "abs_out_link", "..\\outside\\secret.txt"}) {
        EXPECT_FALSE(share.open_file(rel)) << rel;
    }
}

TEST_F(WindowsShare, FoldersAreMadeInsideAndNeverThroughALinkThatLeadsOut) {
    std::vector<std::string> created;
    auto made = share.make_folders("", {"up", "deeper"}, created);
    ASSERT_TRUE(made) << describe(made.error());
    EXPECT_EQ(created, (std::vector<std::string>{"up", "up/deeper"}));
    platform::UniqueFile file;
    ASSERT_EQ(platform::create_new_file(made->get(), "n.txt", file), 0);
    EXPECT_EQ(platform::create_new_file(made->get(), "N.TXT", file), EEXIST);  // one name, any case
    file.reset();
    made->reset();
    EXPECT_TRUE(std::filesystem::exists(root / "share" / "up" / "deeper" / "n.txt"));

    created.clear();
    EXPECT_FALSE(share.make_folders("out_link", {"planted"}, created));
    EXPECT_FALSE(std::filesystem::exists(root / "outside" / "planted"));

    {
        auto up = share.locate("up");
        ASSERT_TRUE(up);
        const auto removed = remove_tree(*up, "up");
        ASSERT_TRUE(removed) << describe(removed.error());
    }  // gone once no handle holds it, where the system lacks POSIX removal (wine)
    EXPECT_FALSE(std::filesystem::exists(root / "share" / "up"));
}

TEST_F(WindowsShare, RemovingAFolderRemovesItsLinksNotWhatTheyName) {
    std::ofstream(root / "share" / "trap" / "inner" / "f.txt") << "f";
    {
        auto location = share.locate("trap");
        ASSERT_TRUE(location);
        const auto removed = remove_tree(*location, "trap");
        if (under_wine()) {
            ASSERT_FALSE(removed);  // a link that wine opens as what it names stays, and stops the removal
            EXPECT_TRUE(removed.error().name.starts_with("trap/inner/to_")) << describe(removed.error());
        } else {
            ASSERT_TRUE(removed) << describe(removed.error());
        }
    }
    if (!under_wine()) {
        EXPECT_FALSE(std::filesystem::exists(root / "share" / "trap"));
    }
    EXPECT_TRUE(std::filesystem::exists(root / "outside" / "secret.txt"));
    EXPECT_TRUE(std::filesystem::exists(root / "outside" / "deep" / "kept.txt"));
    EXPECT_TRUE(std::filesystem::exists(root / "share" / "sub" / "a.txt"));
    EXPECT_TRUE(std::filesystem::exists(root / "share" / "out_link" / "secret.txt"));
}

TEST_F(WindowsShare, AFileHeldOpenElsewhereIsNotRemovedAndSaysSo) {
    const auto path = root / "share" / "held.txt";
    std::ofstream(path) << "held";
    // Another program's handle that shares reading only, as most editors open.
    const HANDLE held = ::CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto location = share.locate("held.txt");
    ASSERT_TRUE(location);
    const auto removed = remove_tree(*location, "held.txt");
    ::CloseHandle(held);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().code, EBUSY);
    EXPECT_EQ(removed.error().action, FsAction::remove);
    EXPECT_TRUE(std::filesystem::exists(path));
    auto again = share.locate("held.txt");
    ASSERT_TRUE(again);
    EXPECT_TRUE(remove_tree(*again, "held.txt"));
}

TEST_F(WindowsShare, AFolderListsItsEntriesWithKindSizeAndLinks) {
    auto folder = share.open_folder("");
    ASSERT_TRUE(folder);
    std::vector<platform::FolderItem> items;
    ASSERT_EQ(platform::list_folder(folder->fd.get(), platform::ItemDetail::status, items), 0);
    std::map<std::string, platform::EntryKind> kinds;
    for (const auto& item : items) kinds[item.name] = item.status.kind;
    EXPECT_EQ(kinds["sub"], platform::EntryKind::folder);
    if (!under_wine()) {
        EXPECT_EQ(kinds["in_link"], platform::EntryKind::link);
        EXPECT_EQ(kinds["out_link"], platform::EntryKind::link);
    }
    EXPECT_EQ(kinds.count("in_link"), 1u);
    EXPECT_EQ(kinds.count("."), 0u);

    auto sub = share.open_folder("sub");
    ASSERT_TRUE(sub);
    items.clear();
    ASSERT_EQ(platform::list_folder(sub->fd.get(), platform::ItemDetail::status_beyond, items), 0);
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items) {
        EXPECT_EQ(item.status.kind, platform::EntryKind::file) << item.name;
        EXPECT_EQ(item.status.size, 1u) << item.name;
        EXPECT_GT(item.status.modified_ns, 1'500'000'000LL * 1'000'000'000) << item.name;
    }
}

}  // namespace
}  // namespace razorezi
