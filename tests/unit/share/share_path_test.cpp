/*
 * Checks the two rules that work on path text alone: share_components, which turns a requested
 * path into components below the share or refuses it, and sanitize_filename, which turns a
 * client's file name into one usable name. Both are run over tables of worked values, and the
 * second also over every short name from a set of awkward characters. The share's place is passed
 * in as components, so no folder has to exist.
 */
#include "share/share_path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace razorezi {
namespace {

using Components = std::vector<std::string>;

const Components SHARE = {"data", "share"};

TEST(ShareComponents, TextRulesBeforeAnythingOnDisk) {
    using namespace std::string_literals;
    struct Case {
        std::string rel;
        // An empty list and nullopt differ: the first is the share itself, the second a refusal.
        std::optional<Components> expected;
    };
    // "../share/a" starts from data/share, climbs to data and comes back through share, so "a" is
    // left. "../share2/a.txt" ends in data/share2, which fails because whole components are
    // compared, not leading text. One character before a colon makes a drive, even the two-byte é,
    // while "ab:c" is a plain name.
    const Case cases[] = {
        {"", Components{}},
        {".", Components{}},
        {"a/b.txt", Components{"a", "b.txt"}},
        {"a\\b.txt", Components{"a", "b.txt"}},
        {"a//./b.txt", Components{"a", "b.txt"}},
        {"a/../b.txt", Components{"b.txt"}},
        {"missing/../x", Components{"x"}},
        {"/data/share/a", Components{"a"}},
        {"\\data\\share\\a", Components{"a"}},
        {"../share/a", Components{"a"}},
        {"ab:c", Components{"ab:c"}},
        {"..", std::nullopt},
        {"../x", std::nullopt},
        {"a/../../x", std::nullopt},
        {"../share2/a.txt", std::nullopt},
        {"../Share/a", std::nullopt},  // components compare case-sensitively here
        {"/etc/passwd", std::nullopt},
        {"/data", std::nullopt},
        {"C:\\x", std::nullopt},
        {"C:x", std::nullopt},
        {"\xC3\xA9:x", std::nullopt},
        {"a\0b"s, std::nullopt},
        {std::string(256, 'n'), std::nullopt},
        {std::string(255, 'n'), Components{std::string(255, 'n')}},
        {std::string(5000, 'a'), std::nullopt},
    };
    for (const auto& [rel, expected] : cases) {
        EXPECT_EQ(share_components(rel, SHARE), expected) << rel;
    }
}

TEST(ShareComponents, AShareAtTheRootTakesEveryAbsolutePath) {
    EXPECT_EQ(share_components("/etc/passwd", {}), (Components{"etc", "passwd"}));
    // Going up from the root stays at the root, so ".." is the share itself here and not a
    // refusal.
    EXPECT_EQ(share_components("..", {}), Components{});
}

TEST(SanitizeFilename, WorkedValues) {
    using namespace std::string_literals;
    // Folders and a drive prefix go first, then forbidden characters become "_", and dots and
    // blanks are trimmed from both ends; an empty rest becomes "file". So "a:b|c\"d" loses "a:"
    // and gives "b_c_d", while in "ab:c" the colon is no drive mark and is replaced.
    const std::pair<std::string, std::string> cases[] = {
        {"report.pdf", "report.pdf"},
        {"my*file?.txt", "my_file_.txt"},
        {"dir\\sub/notes.txt", "notes.txt"},
        {"C:notes.txt", "notes.txt"},
        {"C:", "file"},
        {"..", "file"},
        {"", "file"},
        {"  .profile. ", "profile"},
        {"a<b>c", "a_b_c"},
        {"a:b|c\"d", "b_c_d"},
        {"C:\\dir\\x.txt", "x.txt"},
        {"\xC3\xA9:x", "x"},
        {"ab:c", "ab_c"},
        {"dir/", "file"},
        {"...a b...", "a b"},
        {"\xE6\x97\xA5\xE8\xA8\x98 .txt", "\xE6\x97\xA5\xE8\xA8\x98 .txt"},
        {"tab\there", "tab\there"},
        {"nul\0byte"s, "nul_byte"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(sanitize_filename(name), expected) << name;
    }
}

TEST(SanitizeFilename, ResultIsNeverEmptyNorForbiddenNorDotOrBlankEnded) {
    // The zero byte is appended as a character, since a literal would end at it.
    const std::string alphabet = std::string("\\/:*?\"<>|. aZ\x01") + '\0';
    const auto check = [](const std::string& n) {
        const std::string out = sanitize_filename(n);
        // The assertion leaves the lambda when the result is empty, so front() and back() below
        // are not called on an empty string.
        ASSERT_FALSE(out.empty()) << n;
        EXPECT_EQ(out.find_first_of(std::string("\\/:*?\"<>|") + '\0'), std::string::npos) << n;
        EXPECT_NE(out.front(), '.');
        EXPECT_NE(out.front(), ' ');
        EXPECT_NE(out.back(), '.');
        EXPECT_NE(out.back(), ' ');
    };
    // Every name of up to three characters over an alphabet of the hard cases.
    for (char a : alphabet) {
        for (char b : alphabet) {
            for (char c : alphabet) {
                check({a});
                check({a, b});
                // Braces select the constructor that takes a list of characters, so the name
                // consists of exactly these three.
                check({a, b, c});
            }
        }
    }
}

}  // namespace
}  // namespace razorezi
