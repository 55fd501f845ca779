/*
 * Tables pairs of PINs: case, blanks and length all count, and an empty expected PIN matches
 * nothing, not even an empty one.
 */
#include "access/pin_check.hpp"

#include <gtest/gtest.h>

namespace razorezi {
namespace {

TEST(PinMatches, OnlyTheExactTextMatches) {
    struct Case {
        std::string_view given, expected;
        bool matches;
    };
    // The last literal is split so that \0 does not swallow the digits after it.
    const Case cases[] = {
        {"1234", "1234", true},   {"abC", "abC", true},     {"abc", "abC", false},  {"1234 ", "1234", false},
        {" 1234", "1234", false}, {"123", "1234", false},   {"12341234", "1234", false},
        {"", "1234", false},      {"", "", false},          {"1234", "", false},
        {std::string_view("12\0" "34", 5), "1234", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pin_matches(c.given, c.expected), c.matches) << "'" << c.given << "' vs '" << c.expected << "'";
    }
}

}  // namespace
}  // namespace razorezi
