/*
 * Checks both directions of the UTF-8 code: decode_utf8_at returns the length of the sequence at a
 * position and stores its code point, or returns 0 for malformed bytes, and append_utf8 writes a
 * code point that the decoder reads back.
 */
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace razorezi {
namespace {

using namespace std::string_literals;

TEST(DecodeUtf8At, ReadsOneSequenceOrRefusesIt) {
    struct Case {
        std::string bytes;
        std::size_t length;
        char32_t code_point;
    };
    const Case cases[] = {
        {"A", 1, U'A'},
        {"\0"s, 1, 0},
        {"\xC3\xA9", 2, U'\u00E9'},
        {"\xE2\x82\xAC", 3, U'\u20AC'},
        {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
        {"\xC0\xAF", 0, 0},              // overlong "/"
        {"\xE0\x80\xAF", 0, 0},          // overlong, three bytes
        {"\xED\xA0\x80", 0, 0},          // a surrogate
        {"\xF4\x90\x80\x80", 0, 0},      // past U+10FFFF
        {"\xE2\x82", 0, 0},              // cut off
        {"\xE2\x41\xAC", 0, 0},          // not a continuation
        {"\x80", 0, 0},                  // a lone continuation
        {"\xFF", 0, 0},
    };
    for (const auto& [bytes, length, code_point] : cases) {
        char32_t decoded = 0;
        EXPECT_EQ(decode_utf8_at(bytes, 0, decoded), length) << testing::PrintToString(bytes);
        // After a refusal only the returned length counts; the stored value is not checked.
        if (length > 0) {
            EXPECT_EQ(decoded, code_point) << testing::PrintToString(bytes);
        }
    }
}

TEST(AppendUtf8, RoundTripsEveryLengthAndKeepsLoneSurrogates) {
    // Values on both sides of the steps in length: 7F and 80, 7FF and 800, FFFD and 10000.
    for (const char32_t c : {U'\x7F', U'\u0080', U'\u07FF', U'\u0800', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
        std::string out;
        append_utf8(out, c);
        char32_t back = 0;
        EXPECT_EQ(decode_utf8_at(out, 0, back), out.size());
        EXPECT_EQ(back, c);
    }
    std::string surrogate;
    // The encoder writes a lone surrogate as three bytes, although the decoder refuses such
    // sequences.
    append_utf8(surrogate, 0xDC80);
    EXPECT_EQ(surrogate, "\xED\xB2\x80");
}

}  // namespace
}  // namespace razorezi
