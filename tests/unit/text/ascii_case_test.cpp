#include "text/ascii_case.hpp"

#include <gtest/gtest.h>

#include <string>

namespace razorezi {
namespace {

// Only A to Z change: bytes of other scripts stay, whatever the locale.
TEST(AsciiCase, OnlyLettersAToZChange) {
    EXPECT_EQ(ascii_lower("Laptop.LOCAL:8080"), "laptop.local:8080");
    EXPECT_EQ(ascii_lower("\xC3\x84rger @[`{"), "\xC3\x84rger @[`{");  // "Ärger" keeps its Ä
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"application/OFFSET+octet-stream", "application/offset+octet-stream", true},
        {"abc", "abcd", false},
        {"", "", true},
        {"@", "`", false},  // one apart from A and a, not letters
        {"\xC3\x84", "\xC3\xA4", false},
    };
    for (const auto& [a, b, same] : cases) EXPECT_EQ(equal_ignoring_ascii_case(a, b), same) << a << " " << b;
}

}  // namespace
}  // namespace razorezi
