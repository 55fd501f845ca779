#include "platform/byte_search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace razorezi::platform {
namespace {

TEST(FindBytes, FindsTheFirstOccurrenceOfAnyBytes) {
    using namespace std::string_view_literals;
    EXPECT_EQ(find_bytes("--a--b--a--b", "--b"), 3u);
    EXPECT_EQ(find_bytes("abc", "abc"), 0u);
    EXPECT_EQ(find_bytes("xxabc", "abc"), 2u);
    EXPECT_EQ(find_bytes("a\0b\r\n--x\0"sv, "\r\n--x\0"sv), 3u);  // zero bytes are bytes like any other
    EXPECT_EQ(find_bytes("\xff\xfe\x80\xff\x80"sv, "\xff\x80"sv), 3u);
}

TEST(FindBytes, NothingFoundIsNpos) {
    EXPECT_EQ(find_bytes("abcabd", "abe"), std::string_view::npos);
    EXPECT_EQ(find_bytes("ab", "abc"), std::string_view::npos);  // needle longer than the haystack
    EXPECT_EQ(find_bytes("", "a"), std::string_view::npos);
    EXPECT_EQ(find_bytes(std::string_view(), "a"), std::string_view::npos);
}

TEST(FindBytes, AnEmptyNeedleIsAtTheStart) {
    EXPECT_EQ(find_bytes("abc", ""), 0u);
    EXPECT_EQ(find_bytes("", ""), 0u);
}

TEST(FindBytes, FindsADelimiterAfterManyNearMisses) {
    // The shape that makes a naive search quadratic: every position almost matches.
    const std::string needle = std::string(68, 'a') + "b";
    const std::string haystack = std::string(200000, 'a') + needle;
    EXPECT_EQ(find_bytes(haystack, needle), 200000u);
    EXPECT_EQ(find_bytes(haystack.substr(0, haystack.size() - 1), needle), std::string_view::npos);
}

}  // namespace
}  // namespace razorezi::platform
