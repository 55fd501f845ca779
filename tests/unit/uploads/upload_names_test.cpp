/*
 * Checks the functions that build stored names from sent ones: the time stamp, the split into
 * cleaned components, the counter for a taken name and the removal of the open folder. They work
 * on text alone, so the tests need no share.
 */
#include "uploads/upload_names.hpp"

#include <gtest/gtest.h>

namespace razorezi {
namespace {

constexpr std::string_view STAMP = "20250131_090507_";

TEST(UploadTimeStamp, PadsEveryField) {
    // std::tm counts years from 1900 and months from 0, so month 0 with day 31 is January 31.
    std::tm local{};
    local.tm_year = 2025 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 31;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    EXPECT_EQ(upload_time_stamp(local), STAMP);
    // A year of three digits still fills four places, which keeps the stamp at 16 characters.
    local.tm_year = 999 - 1900;
    local.tm_hour = 23;
    EXPECT_EQ(upload_time_stamp(local), "09990131_230507_");
    EXPECT_EQ(upload_time_stamp_now().size(), STAMP.size());
}

TEST(StorageComponents, FollowTheWorkedNames) {
    // Only the first component takes the stamp. An empty component becomes "file", so "a//b/" has
    // one between its slashes and one at its end. In "C:x" the drive is dropped from the name,
    // while in "C:/x" nothing is left of the first component.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"photo.jpg", "20250131_090507_photo.jpg"},
        {"Trip/day 1/a.jpg", "20250131_090507_Trip/day 1/a.jpg"},
        {"a?b.txt", "20250131_090507_a_b.txt"},
        {"../../x.txt", "20250131_090507_file/file/x.txt"},
        {"/x.txt", "20250131_090507_file/x.txt"},
        {"..", "20250131_090507_file"},
        {"a\\b\\c.txt", "20250131_090507_a/b/c.txt"},
        {"a//b/", "20250131_090507_a/file/b/file"},
        {"C:x", "20250131_090507_x"},
        {"C:/x", "20250131_090507_file/x"},
        {" .hidden. ", "20250131_090507_hidden"},
    };
    for (const auto& [sent, stored] : cases) {
        EXPECT_EQ(join_components(storage_components(sent, STAMP)), stored) << sent;
    }
}

TEST(StorageComponents, NoComponentCanClimbOrHideASeparator) {
    for (const std::string_view sent : {"../../etc/passwd", "..\\..\\x", "a/./../b", "...", "C:", "a:b/c|d"}) {
        for (const auto& component : storage_components(sent, STAMP)) {
            EXPECT_FALSE(component.empty()) << sent;
            EXPECT_NE(component, "..") << sent;
            EXPECT_NE(component, ".") << sent;
            EXPECT_EQ(component.find_first_of("/\\:"), std::string::npos) << sent;
        }
    }
}

TEST(CollisionName, PrefixesTheCounter) {
    // The counter goes in front of the stamp, so the extension stays as it was.
    EXPECT_EQ(collision_name("20250131_090507_photo.jpg", 1), "1_20250131_090507_photo.jpg");
    EXPECT_EQ(collision_name("a.jpg", 12), "12_a.jpg");
}

TEST(StripFolderPrefix, RemovesOnlyTheOpenFolderAndItsSlash) {
    struct Case {
        std::string_view sent, folder, expected;
    };
    // The prefix must end at a slash, so "photos2" is not taken for "photos", and a bare "photos"
    // stays, since stripping it would leave no name. An empty folder removes nothing, not even a
    // leading slash.
    const Case cases[] = {
        {"photos/a.jpg", "photos", "a.jpg"},
        {"photos/2024/a.jpg", "photos/2024", "a.jpg"},
        {"photos/a.jpg", "photos/", "a.jpg"},
        {"photos/sub/a.jpg", "photos", "sub/a.jpg"},
        {"photos2/a.jpg", "photos", "photos2/a.jpg"},
        {"photos", "photos", "photos"},
        {"a.jpg", "photos", "a.jpg"},
        {"a.jpg", "", "a.jpg"},
        {"/a.jpg", "", "/a.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_folder_prefix(c.sent, c.folder), c.expected) << c.sent;
}

}  // namespace
}  // namespace razorezi
