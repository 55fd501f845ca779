/*
 * Pins down which requested paths safe_path accepts and where they resolve to, and how
 * sanitize_filename turns a given name into a usable one. safe_path takes only the path; the share
 * it is judged against is state kept elsewhere, and after reset_config even the empty path is
 * refused. The fixture lays out a share with links of several kinds beside siblings that must stay
 * out of reach, and the tests run tables of paths against it.
 */
#include "store/safe_path.hpp"

#include <gtest/gtest.h>

#include <string>

#include "temp_share.hpp"

namespace razorezi {
namespace {

using testing::TempShare;

// share/            sub/a.txt, sub/b.txt, in_link -> sub/a.txt, out_link -> ../outside,
//                   loop -> loop, dangling_in -> missing, dangling_out -> ../outside/missing
// share2/a.txt      a sibling whose name begins with the share's name
// outside/secret.txt
class SafePathTest : public ::testing::Test {
protected:
    // Relative targets count from the folder of the link, so "../outside" leaves the share while
    // "sub/a.txt" stays in it. Making a link does not need its target to exist, which allows the
    // dangling ones and the loop.
    SafePathTest() {
        tmp.file("share/sub/a.txt", "a");
        tmp.file("share/sub/b.txt", "b");
        tmp.file("share2/a.txt", "x");
        tmp.file("outside/secret.txt", "s");
        tmp.link("share/in_link", "sub/a.txt");
        tmp.link("share/out_link", "../outside");
        tmp.link("share/abs_out_link", tmp.root() / "outside" / "secret.txt");
        tmp.link("share/loop", "loop");
        tmp.link("share/dangling_in", "missing");
        tmp.link("share/dangling_out", "../outside/missing");
    }
    std::string in_share(const std::string& rel) const { return (tmp.share() / rel).string(); }

    TempShare tmp;
};

TEST_F(SafePathTest, AcceptedPathsYieldTheirResolvedLocation) {
    const std::string share = tmp.share().string();
    // A path need not exist to be accepted. Backslashes separate like slashes. In the last case
    // the text shrinks to "share/sub/a.txt", a missing path inside the share; following out_link
    // first would have led to the real sub/a.txt instead.
    const std::pair<std::string, std::string> cases[] = {
        {"", share},
        {".", share},
        {"sub/..", share},
        {"sub\\..\\.", share},
        {"sub/a.txt", in_share("sub/a.txt")},
        {"sub\\a.txt", in_share("sub/a.txt")},
        {"sub//./a.txt", in_share("sub/a.txt")},
        {"sub/b.txt/../a.txt", in_share("sub/a.txt")},
        {"in_link", in_share("sub/a.txt")},
        {"not/there/yet.txt", in_share("not/there/yet.txt")},
        {"sub/new.txt", in_share("sub/new.txt")},
        {"dangling_in", in_share("missing")},
        {"dangling_in/below", in_share("missing/below")},
        {in_share("sub/a.txt"), in_share("sub/a.txt")},
        {"\\" + in_share("sub/a.txt").substr(1), in_share("sub/a.txt")},
        {share + "/../share/sub", in_share("sub")},
        {"ab:c/../sub", in_share("sub")},  // a colon not second is no drive designator
        // ".." is applied to the text before links are followed
        {"out_link/../share/sub/a.txt", in_share("share/sub/a.txt")},
    };
    for (const auto& [rel, expected] : cases) {
        const auto got = safe_path(rel);
        ASSERT_TRUE(got) << rel;
        EXPECT_EQ(got->string(), expected) << rel;
    }
}

TEST_F(SafePathTest, HostilePathsAreRefused) {
    using namespace std::string_literals;
    const std::string long_name(300, 'n');
    // The s suffix keeps the bytes after a NUL: without it "sub/a.txt\0/..." would shrink to the
    // accepted "sub/a.txt", and "\0" to the accepted empty path. In "\xC3\xA9:x" the colon is the
    // third byte but the second character, and it still counts as a drive designator. share2
    // catches a comparison by text prefix instead of by component.
    const std::string cases[] = {
        "..",
        "../outside/secret.txt",
        "sub/../../outside/secret.txt",
        "..\\outside\\secret.txt",
        "../share2/a.txt",
        "..\\share2\\a.txt",
        (tmp.root() / "share2" / "a.txt").string(),
        "/etc/passwd",
        "\\etc\\passwd",
        "//server/share/x",
        "\\\\server\\share\\x",
        "C:\\x",
        "C:x",
        "x:y",
        "C:",
        "c:/" + tmp.share().string(),
        "\xC3\xA9:x",
        "out_link",
        "out_link/secret.txt",
        "abs_out_link",
        "dangling_out",
        "loop",
        "loop/x",
        "sub/a.txt/x",
        "sub/a.txt\0/../../../outside"s,
        "\0"s,
        long_name,
        "sub/" + long_name + "/x",
        std::string(5000, 'a'),
        "../SHARE/sub/a.txt",
    };
    for (const auto& rel : cases) {
        EXPECT_FALSE(safe_path(rel)) << rel;
    }
}

TEST_F(SafePathTest, ComponentsAreComparedCaseSensitively) {
    // The file really exists, so the refusal comes from the differing case and not from a missing
    // entry.
    tmp.file("Share/sub/a.txt", "other");
    EXPECT_FALSE(safe_path("../Share/sub/a.txt"));
    EXPECT_FALSE(safe_path((tmp.root() / "Share" / "sub" / "a.txt").string()));
}

TEST_F(SafePathTest, InvalidUtf8IsJustAnotherName) {
    const auto got = safe_path("sub/\xff\xfe.txt");
    ASSERT_TRUE(got);
    // The two bytes are never valid in UTF-8, yet they come back unchanged, neither refused nor
    // replaced.
    EXPECT_EQ(got->string(), in_share("sub/\xff\xfe.txt"));
}

TEST(SafePath, RefusesEverythingWithoutAShare) {
    reset_config();
    EXPECT_FALSE(safe_path(""));
    EXPECT_FALSE(safe_path("a.txt"));
}

TEST(SanitizeFilename, WorkedValues) {
    using namespace std::string_literals;
    // The part after the last separator is kept, a leading drive is dropped, forbidden characters
    // become "_", and dots and blanks go from both ends; if nothing is left the name is "file". So
    // "a:b|c\"d" loses "a:" and becomes "b_c_d", while "ab:c" has no drive and becomes "ab_c".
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
    // NUL is appended as a character, because a literal read as a C string would end at it.
    const std::string alphabet = std::string("\\/:*?\"<>|. aZ\x01") + '\0';
    // Every name of up to three characters over an alphabet of the hard cases.
    std::string name;
    const auto check = [](const std::string& n) {
        const std::string out = sanitize_filename(n);
        // An assertion rather than an expectation: it leaves the lambda on an empty result, where
        // front() and back() would be undefined.
        ASSERT_FALSE(out.empty()) << n;
        EXPECT_EQ(out.find_first_of(std::string("\\/:*?\"<>|") + '\0'), std::string::npos) << n;
        EXPECT_NE(out.front(), '.');
        EXPECT_NE(out.front(), ' ');
        EXPECT_NE(out.back(), '.');
        EXPECT_NE(out.back(), ' ');
    };
    for (char a : alphabet) {
        for (char b : alphabet) {
            for (char c : alphabet) {
                // Braces build the string from its characters, so a NUL counts as one.
                check({a});
                check({a, b});
                check({a, b, c});
            }
        }
    }
}

}  // namespace
}  // namespace razorezi
