/*
 * Follows a request body from raw bytes to usable values. json_body_text() works out the Unicode
 * encoding and returns UTF-8 or nothing, parse_json_body() returns a JSON value or nothing, and
 * member_text() reads one member of an object as text. The helpers utf16() and utf32() build the
 * encoded input, with either byte order and with or without a byte order mark.
 */
#include "protocol/json_body.hpp"

#include <gtest/gtest.h>

namespace razorezi {
namespace {

using namespace std::string_literals;

// Splits each unit by shifting, so the result does not depend on the byte order of the machine:
// U+00E9 gives 00 E9 or E9 00. Units are not checked, which lets the tests build text with lone
// surrogates.
std::string utf16(std::u16string_view text, bool big_endian, bool mark) {
    std::string out;
    if (mark) out += big_endian ? "\xFE\xFF"s : "\xFF\xFE"s;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

std::string utf32(std::u32string_view text, bool big_endian, bool mark) {
    std::string out;
    auto put = [&](char32_t cp) {
        for (int k = 0; k < 4; ++k) {
            // Big-endian shifts by 24, 16, 8 and 0, little-endian by 0, 8, 16 and 24.
            const int shift = big_endian ? 24 - 8 * k : 8 * k;
            out += static_cast<char>((cp >> shift) & 0xFF);
        }
    };
    // In little-endian order the mark becomes FF FE 00 00, which begins with the UTF-16 mark FF
    // FE, so telling the two apart takes more than the first two bytes.
    if (mark) put(0xFEFF);
    for (const char32_t cp : text) put(cp);
    return out;
}

TEST(JsonBodyText, RecognisesEveryEncoding) {
    // The text has one character outside the 16-bit range: four bytes in UTF-8, a surrogate pair
    // in UTF-16, a single unit in UTF-32. The expected result carries no mark, whichever form came
    // in.
    const std::string expected = "{\"pin\": \"caf\xC3\xA9 \xF0\x9F\x93\x81\"}";
    const std::u16string text16 = u"{\"pin\": \"caf\u00e9 \U0001F4C1\"}";
    const std::u32string text32 = U"{\"pin\": \"caf\u00e9 \U0001F4C1\"}";
    const std::string bodies[] = {
        expected,
        "\xEF\xBB\xBF" + expected,
        utf16(text16, true, true),
        utf16(text16, false, true),
        utf16(text16, true, false),
        utf16(text16, false, false),
        utf32(text32, true, true),
        utf32(text32, false, true),
        utf32(text32, true, false),
        utf32(text32, false, false),
    };
    for (const auto& body : bodies) EXPECT_EQ(json_body_text(body), expected) << testing::PrintToString(body);
}

TEST(JsonBodyText, RefusesBrokenUtf16AndUtf32) {
    // Each body starts with a mark, so the encoding is certain and the refusal comes from the
    // content. 0x110000 is one past the last code point, and surrogates are not valid characters
    // in UTF-32 at all.
    const std::string bodies[] = {
        utf16(u"{\"a\": 1}", true, true) + "\x00"s,                // odd length
        utf16(std::u16string(u"\"") + char16_t(0xD800) + u"\"", false, true),  // lone high surrogate
        utf16(std::u16string(u"\"") + char16_t(0xDC00) + u"\"", false, true),  // lone low surrogate
        utf32(std::u32string(U"\"") + char32_t(0x110000) + U"\"", true, true),
        utf32(std::u32string(U"\"") + char32_t(0xD800) + U"\"", false, true),
    };
    for (const auto& body : bodies) EXPECT_EQ(json_body_text(body), std::nullopt) << testing::PrintToString(body);
}

TEST(ParseJsonBody, RefusesWhatIsNotJson) {
    // The last body is nested 100000 deep and must be refused without exhausting the stack; the
    // next test shows that 100 levels are accepted.
    const std::string bodies[] = {
        "",
        "   ",
        "{",
        "{\"pin\": \"1234\"} trailing",
        "{\"pin\": \"\xFF\"}",              // invalid UTF-8
        "\xEF\xBB\xBF\xEF\xBB\xBF{}",        // two marks
        std::string(100000, '[') + std::string(100000, ']'),
    };
    for (const auto& body : bodies) EXPECT_FALSE(parse_json_body(body).has_value()) << body.substr(0, 40);
}

TEST(ParseJsonBody, AcceptsOrdinaryNesting) {
    const std::string nested = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(parse_json_body(nested).has_value());
    const auto value = parse_json_body("\xEF\xBB\xBF{\"paths\": [\"a\", \"b\"], \"pin\": \"1\"}");
    ASSERT_TRUE(value && value->is_object());
    EXPECT_EQ(value->as_object().at("paths").as_array().size(), 2u);
}

TEST(MemberText, TakesStringsAndIntegersAsText) {
    const auto value = parse_json_body(
        R"({"s": "12 34", "i": 1234, "n": -7, "big": 18446744073709551615, "f": 1.5, "t": true,)"
        R"( "z": null, "a": ["1"], "o": {}, "e": ""})");
    ASSERT_TRUE(value);
    const auto& object = value->as_object();
    // The big number is the largest unsigned 64-bit value, which a signed integer could not hold.
    // Everything that is neither a string nor an integer gives the same empty text as an absent
    // member, so a caller can't tell these apart.
    const std::pair<const char*, const char*> cases[] = {
        {"s", "12 34"}, {"i", "1234"}, {"n", "-7"}, {"big", "18446744073709551615"}, {"f", ""},
        {"t", ""},      {"z", ""},     {"a", ""},   {"o", ""},                       {"e", ""},
        {"absent", ""},
    };
    for (const auto& [key, text] : cases) EXPECT_EQ(member_text(object, key), text) << key;
}

}  // namespace
}  // namespace razorezi
