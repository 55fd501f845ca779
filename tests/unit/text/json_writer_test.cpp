/*
 * Pins the exact text of write_json and format_double: strings escaped to ASCII, floats in their
 * shortest form that reads back the same, objects in insertion order. Any change of spacing or
 * escaping fails here.
 */
#include "text/json_writer.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace razorezi {
namespace {

struct StringCase {
    const char* input;
    const char* expected;
};

TEST(JsonWriter, EscapesStringsToAsciiOnly) {
    // A character past U+FFFF takes two escapes, a surrogate pair: U+1F600 gives d83d and de00.
    // DEL is escaped although it is ASCII; the slash is not.
    const StringCase cases[] = {
        {"plain", "\"plain\""},
        {"caf\xC3\xA9", "\"caf\\u00e9\""},
        {"\xF0\x9F\x98\x80", "\"\\ud83d\\ude00\""},
        {"\x7F", "\"\\u007f\""},
        {"\x01\x1F", "\"\\u0001\\u001f\""},
        {"\"\\/", "\"\\\"\\\\/\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {"\xE2\x80\x99", "\"\\u2019\""},
        {"~", "\"~\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(write_json(boost::json::string(c.input)), c.expected) << c.input;
    }
}

TEST(JsonWriter, FormatsFloatsInShortestRoundTripForm) {
    // Fixed notation runs from 0.0001 up to below 1e16, and exponents have at least two digits.
    // Whole values keep ".0".
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"},
        {0.0, "0.0"},
        {-2.0, "-2.0"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {0.1, "0.1"},
        {1700000000.123456, "1700000000.123456"},
        {123456789012345680.0, "1.2345678901234568e+17"},
        {2.5e-07, "2.5e-07"},
        {1e100, "1e+100"},
        {-1.5e-10, "-1.5e-10"},
        {12.5, "12.5"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(format_double(value), expected) << expected;
    }
}

TEST(JsonWriter, WritesObjectsInInsertionOrderWithSpacedSeparators) {
    boost::json::object object;
    object["z"] = 1;
    object["a"] = boost::json::array{true, false, nullptr};
    // A double stays recognisable as "2.0", unlike the integer 1.
    object["m"] = 2.0;
    object["s"] = "x";
    EXPECT_EQ(write_json(object), R"({"z": 1, "a": [true, false, null], "m": 2.0, "s": "x"})");
    EXPECT_EQ(write_json(boost::json::object{}), "{}");
    EXPECT_EQ(write_json(boost::json::array{}), "[]");
}

TEST(JsonWriter, ErrorBodyOfNotFoundIsTwentyTwoBytes) {
    const std::string body = write_json(boost::json::object{{"error", "Not found"}});
    EXPECT_EQ(body, R"({"error": "Not found"})");
    EXPECT_EQ(body.size(), 22u);
}

}  // namespace
}  // namespace razorezi
