/*
 * Checks the functions that read what a client sends in its headers: base64 values, the metadata
 * list, byte counts and the media type of a body. Each test is a table of inputs and expected
 * results walked by one loop, and an empty optional means the input is refused. The metadata cases
 * build on the base64 ones, since one value that does not decode refuses the whole header. The
 * tests share no state.
 */
#include "uploads/tus/upload_metadata.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "uploads/tus/tus_headers.hpp"

namespace razorezi {
namespace {

using namespace std::string_literals;

TEST(DecodeBase64, StandardAlphabetPaddingOptional) {
    // Unpadded groups must decode by their length: "YWI" is three characters, 18 bits, so two
    // bytes and two bits left over. The "AP8+/w==" row covers both + and /, and its expected text
    // needs the s suffix, because built from a plain literal it would end at its leading zero byte
    // and be empty.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", ""},
        {"YQ==", "a"},
        {"YQ", "a"},
        {"YWI=", "ab"},
        {"YWI", "ab"},
        {"YWJj", "abc"},
        {"VHJpcC9kYXkgMS9iLmpwZw==", "Trip/day 1/b.jpg"},
        {"AP8+/w==", "\0\xFF>\xFF"s},
        {"Y", std::nullopt},            // one character carries no byte
        {"YQ=", std::nullopt},          // padding that does not complete the group
        {"YQ===", std::nullopt},
        {"Y===", std::nullopt},
        {"=", std::nullopt},
        {"YW=I", std::nullopt},         // padding inside
        {"YW I", std::nullopt},
        {"YQ-_", std::nullopt},         // the URL alphabet is not this one
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(decode_base64(text), expected) << text;
}

TEST(ParseUploadMetadata, TakesFilenameDirAndBatchAndKeepsEveryPair) {
    struct Case {
        const char* what;
        std::string header;
        std::optional<UploadMetadata> expected;
    };
    // Wraps the fields in an optional so that accepted rows can sit in one table with the nullopt
    // ones.
    const auto meta = [](std::string filename, std::string dir, std::string batch, std::string pairs) {
        return std::optional<UploadMetadata>(
            UploadMetadata{std::move(filename), std::move(dir), std::move(batch), std::move(pairs)});
    };
    // The fourth field is the header as kept: blanks around items and empty items are gone, but
    // values stay encoded as sent, so "/w==" survives even though the decoded name was repaired.
    // The 172 Q's are 43 whole groups, valid base64 for 129 bytes, so that row is refused for what
    // it decodes to and not for its encoding.
    const Case cases[] = {
        {"none", "", meta("", "", "", "")},
        {"all three", "filename VHJpcC9iLmpwZw==,dir cGhvdG9z,batch eDE=",
         meta("Trip/b.jpg", "photos", "x1", "filename VHJpcC9iLmpwZw==,dir cGhvdG9z,batch eDE=")},
        {"blanks around items", " filename YQ== , batch Yg== ", meta("a", "", "b", "filename YQ==,batch Yg==")},
        {"unknown keys kept, not used", "filetype aW1hZ2UvanBlZw==,filename YQ==",
         meta("a", "", "", "filetype aW1hZ2UvanBlZw==,filename YQ==")},
        {"a key alone has the empty value", "dir,filename YQ==", meta("a", "", "", "dir,filename YQ==")},
        {"blank items passed over", "filename YQ==,,", meta("a", "", "", "filename YQ==")},
        {"invalid UTF-8 replaced", "filename /w==", meta("\xEF\xBF\xBD", "", "", "filename /w==")},
        {"a key given twice", "filename YQ==,filename Yg==", std::nullopt},
        {"value not base64", "filename a.txt", std::nullopt},
        {"two blanks", "filename  YQ==", std::nullopt},
        {"a key with a control character", "file\x01name YQ==", std::nullopt},
        {"a key outside ASCII", "f\xC3\xA9 YQ==", std::nullopt},
        {"a batch id too long", "batch " + std::string(172, 'Q'), std::nullopt},
        {"longer than the limit", "note " + std::string(UPLOAD_METADATA_LIMIT, 'Q'), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = parse_upload_metadata(c.header);
        // Has to be fatal: with only one side filled, the comparisons below would read an empty
        // optional.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (!got) continue;
        EXPECT_EQ(got->filename, c.expected->filename) << c.what;
        EXPECT_EQ(got->dir, c.expected->dir) << c.what;
        EXPECT_EQ(got->batch, c.expected->batch) << c.what;
        EXPECT_EQ(got->pairs, c.expected->pairs) << c.what;
    }
}

TEST(ParseByteCount, DigitsOnlyWithinSixtyThreeBits) {
    // The largest accepted value is 2^63 - 1, so a count also fits a signed 64-bit file offset.
    // The row of nines exceeds even 64 unsigned bits and must be refused, not wrapped round to a
    // smaller number.
    const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
        {"0", 0},
        {"1048576", 1048576},
        {" 42\t", 42},
        {"9223372036854775807", 9223372036854775807ull},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_byte_count(text), expected) << text;
}

TEST(IsOffsetStream, TheMediaTypeWhateverItsCaseAndParameters) {
    // The type must match as a whole up to a blank or a semicolon, which is why one extra letter
    // at its end is refused.
    const std::pair<const char*, bool> cases[] = {
        {"application/offset+octet-stream", true},
        {"Application/Offset+Octet-Stream", true},
        {"application/offset+octet-stream; charset=binary", true},
        {" application/offset+octet-stream ", true},
        {"application/octet-stream", false},
        {"application/offset+octet-streamx", false},
        {"multipart/form-data", false},
        {"", false},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(is_offset_stream(value), expected) << value;
}

}  // namespace
}  // namespace razorezi
