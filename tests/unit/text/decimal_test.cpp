/*
 * Checks the parsing of whole numbers from text, with the largest accepted value and the treatment
 * of larger ones chosen by the caller, and then the reading of a positive number from an
 * environment variable.
 */
#include "text/decimal.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace razorezi {
namespace {

constexpr auto U64_MAX = std::numeric_limits<std::uint64_t>::max();
// Cast to unsigned so that it can be passed as the limit, which is a 64-bit unsigned value.
constexpr auto I64_MAX = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

TEST(ParseDecimal, DigitsOnlyWithinTheLimitAskedFor) {
    struct Case {
        std::string text;
        std::uint64_t max;
        PastMax past_max;
        std::optional<std::uint64_t> value;
    };
    // The cases sit on both sides of each limit: 18446744073709551616 is one past U64_MAX, so it
    // gives no value when refused and U64_MAX when clamped. Clamping helps only text made of
    // digits, so "-1" still gives nothing. Leading zeros are fine, but signs, blanks and an empty
    // text are not.
    const Case cases[] = {
        {"0", U64_MAX, PastMax::refused, 0},
        {"007", U64_MAX, PastMax::refused, 7},
        {"18446744073709551615", U64_MAX, PastMax::refused, U64_MAX},
        {"18446744073709551616", U64_MAX, PastMax::refused, std::nullopt},
        {"18446744073709551616", U64_MAX, PastMax::clamped, U64_MAX},
        {"99999999999999999999999", U64_MAX, PastMax::clamped, U64_MAX},
        {"9223372036854775807", I64_MAX, PastMax::refused, I64_MAX},
        {"9223372036854775808", I64_MAX, PastMax::refused, std::nullopt},
        {"9", 5, PastMax::refused, std::nullopt},  // a digit alone past a small limit
        {"5", 5, PastMax::refused, 5},
        {"60", 5, PastMax::clamped, 5},
        {"", U64_MAX, PastMax::refused, std::nullopt},
        {" 1", U64_MAX, PastMax::refused, std::nullopt},
        {"+1", U64_MAX, PastMax::refused, std::nullopt},
        {"-1", U64_MAX, PastMax::clamped, std::nullopt},
        {"1e3", U64_MAX, PastMax::refused, std::nullopt},
        {"0x10", U64_MAX, PastMax::refused, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.text, c.max, c.past_max), c.value) << c.text;
}

TEST(PositiveNumberFromEnvironment, OnlyAWholeNumberAboveZero) {
    constexpr const char* NAME = "RAZOREZI_TEST_NUMBER";
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"30", 30}, {"0", std::nullopt}, {"-5", std::nullopt}, {"", std::nullopt}, {"12s", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        // The final 1 lets each case overwrite the value set by the one before.
        ASSERT_EQ(::setenv(NAME, text, 1), 0);
        EXPECT_EQ(positive_number_from_environment(NAME), value) << text;
    }
    // Tests the unset variable, which is a different state from the empty one above, and leaves
    // nothing behind for later tests.
    ASSERT_EQ(::unsetenv(NAME), 0);
    EXPECT_EQ(positive_number_from_environment(NAME), std::nullopt);
}

}  // namespace
}  // namespace razorezi
