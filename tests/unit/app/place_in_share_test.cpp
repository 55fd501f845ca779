/*
 * Copies files from outside a temporary share into it with place_in_share and checks both halves
 * of the result: the name on success, the error on failure. The share folder is listed afterwards,
 * so a leftover or half-written file would show as an extra name.
 */
#include "app/place_in_share.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "../share/temp_share.hpp"

namespace razorezi {
namespace {

// Whether `name` is "YYYYMMDD_HHMMSS_" followed by `rest`: the upload stamp's shape.
bool stamped_as(const std::string& name, const std::string& rest) {
    // The stamp takes 8 + 1 + 6 + 1 = 16 characters, so "report.pdf" must give a name of 26. The
    // size is checked first because compare throws when its start lies past the end, and the
    // indexing below needs those 16 characters.
    if (name.size() != 16 + rest.size() || name.compare(16, std::string::npos, rest) != 0) return false;
    for (std::size_t i = 0; i < 15; ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        // Index 8 is the underscore between date and time. Only the shape is judged, so
        // "99999999_999999_" would pass too.
        if (i == 8 ? name[i] != '_' : !digit) return false;
    }
    return name[15] == '_';
}

std::string content_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators keep whitespace and zero bytes. A file that cannot be opened gives
    // an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(PlaceInShare, CopiesUnderAStampedNameAndNeverReplaces) {
    testing::TempShare tmp;
    const Share share = tmp.open();
    const auto source = tmp.file("outside/report.pdf", std::string(600 * 1024, 'r'));  // several copy chunks
    const Placed first = place_in_share(share, source);
    const Placed second = place_in_share(share, source);
    ASSERT_EQ(first.error, "");
    ASSERT_EQ(second.error, "");
    // Both copies may fall within one second and then share a stamp, so only the first name is
    // held to the exact shape.
    EXPECT_TRUE(stamped_as(first.name, "report.pdf")) << first.name;
    EXPECT_NE(first.name, second.name);
    EXPECT_EQ(names_in(tmp.share()), (std::set<std::string>{first.name, second.name}));
    EXPECT_EQ(content_of(tmp.share() / first.name), content_of(source));
    EXPECT_EQ(content_of(tmp.share() / second.name), content_of(source));
}

TEST(PlaceInShare, ABackslashInANameStaysInTheNameAndMakesNoFolder) {
    testing::TempShare tmp;
    const Share share = tmp.open();
    const Placed placed = place_in_share(share, tmp.file("outside/a\\b.txt", "x"));
    ASSERT_EQ(placed.error, "");
    // The backslash comes out as an underscore; the leading one here is the end of the stamp.
    EXPECT_TRUE(placed.name.ends_with("_a_b.txt")) << placed.name;
    EXPECT_EQ(names_in(tmp.share()), std::set<std::string>{placed.name});
}

TEST(PlaceInShare, AFileThatCannotBeReadLeavesNothing) {
    testing::TempShare tmp;
    const Share share = tmp.open();
    const Placed missing = place_in_share(share, tmp.root() / "outside" / "gone.txt");
    EXPECT_EQ(missing.name, "");
    EXPECT_NE(missing.error.find("Cannot read"), std::string::npos);
    const Placed folder = place_in_share(share, tmp.folder("outside/a-folder"));
    EXPECT_EQ(folder.name, "");
    // The folder exists but has no bytes to copy; that an error is given matters here, not its
    // wording.
    EXPECT_NE(folder.error, "");
    EXPECT_TRUE(names_in(tmp.share()).empty());
}

}  // namespace
}  // namespace razorezi
