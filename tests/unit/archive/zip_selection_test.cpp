/*
 * Checks how a list of requested paths becomes the list of files to pack. collect_selection()
 * resolves each path inside the share, drops those that are missing or lead outside, and merges
 * repeats and nested folders. What remains is a list of members with the name each gets in the
 * archive and its size at that moment. The fixture's small tree has links to a file and to a
 * folder, so both spellings and links can lead to the same file.
 */
#include "archive/zip_selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../share/temp_share.hpp"

namespace razorezi {
namespace {

using Names = std::vector<std::string>;

class ZipSelection : public ::testing::Test {
protected:
    ZipSelection() {
        tmp_.file("share/e.txt", "eeeee");
        tmp_.file("share/f/e.txt", "another e");
        tmp_.file("share/a/b.txt", "bb");
        tmp_.file("share/a/c/d.txt", "dddd");
        tmp_.link("share/to_b", "a/b.txt");
        tmp_.link("share/to_a", "a");
        tmp_.link("share/f/to_e", "../e.txt");
    }

    // Keeps the order collect_selection() gives, so the tests also check that order unless they
    // sort.
    Names names_for(const std::vector<std::string>& paths) const {
        Names names;
        for (const auto& member : collect_selection(share_, paths)) names.push_back(member.name);
        return names;
    }

    testing::TempShare tmp_;
    const Share share_ = tmp_.open();
};

TEST_F(ZipSelection, EachFileIsPackedOnceUnderTheOutermostSelectedFolder) {
    const Names a_folder = {"a/b.txt", "a/c/d.txt"};
    // File links met inside a folder are packed under their own names beside their targets, so
    // to_b and f/to_e are both here. Nothing appears under to_a, whose files are already listed
    // under a.
    const Names whole_share = [] {
        Names names;
        for (const auto& member : {"e.txt", "to_b", "a/b.txt", "a/c/d.txt", "f/e.txt", "f/to_e"})
            names.push_back("share/" + std::string(member));
        return names;
    }();
    struct Case {
        std::vector<std::string> paths;
        Names expected;
        bool any_order = false;  // the share folder's own entries come in the file system's order
    };
    // Names start at the selected folder, so "a/c" gives c/d.txt, but a/c/d.txt once "a" is
    // selected too, in whichever order they are named. A link selected directly takes its target's
    // name: "to_b" gives b.txt.
    const Case cases[] = {
        {std::vector<std::string>(100, "e.txt"), {"e.txt"}},
        {{"e.txt", "./e.txt", "a/../e.txt", "a//..//e.txt", "e.txt"}, {"e.txt"}},
        // Two files of the same name are two files.
        {{"e.txt", "f/e.txt"}, {"e.txt", "e.txt"}},
        {{"a", "a/b.txt"}, a_folder},
        {{"a/b.txt", "a"}, a_folder},
        {{"a/c/d.txt", "a/c", "a", "a/c"}, a_folder},
        {{"a/c", "e.txt"}, {"c/d.txt", "e.txt"}},
        // Links count where they lead.
        {{"to_b", "a/b.txt"}, {"b.txt"}},
        {{"to_a", "a/c/d.txt", "a"}, a_folder},
        {{"f/to_e", "e.txt"}, {"e.txt"}},
        // The share folder holds everything.
        {{"a", "", "e.txt", "."}, whole_share, true},
        {{"missing.txt", "../outside", "/etc/passwd", "e.txt"}, {"e.txt"}},
    };
    for (const auto& [paths, expected, any_order] : cases) {
        Names names = names_for(paths);
        Names wanted = expected;
        // Both lists are sorted, so only the order is ignored; a missing or doubled name still
        // fails.
        if (any_order) {
            std::sort(names.begin(), names.end());
            std::sort(wanted.begin(), wanted.end());
        }
        EXPECT_EQ(names, wanted) << ::testing::PrintToString(paths);
    }
}

// A link counts with its target's size: f/to_e is listed with the 5 bytes of e.txt, not the 8
// characters of the link's own text.
TEST_F(ZipSelection, MembersCarryTheSizesTheyWereListedWith) {
    const auto members = collect_selection(share_, {"e.txt", "to_a", "f"});
    std::vector<std::pair<std::string, std::uint64_t>> sizes;
    for (const auto& member : members) sizes.emplace_back(member.name, member.size);
    std::sort(sizes.begin(), sizes.end());
    const std::vector<std::pair<std::string, std::uint64_t>> expected = {
        {"a/b.txt", 2}, {"a/c/d.txt", 4}, {"e.txt", 5}, {"f/e.txt", 9}, {"f/to_e", 5}};
    EXPECT_EQ(sizes, expected);
}

}  // namespace
}  // namespace razorezi
