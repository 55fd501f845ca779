/*
 * Checks the text rules that give a file name its extension, icon, image flag and media type, and
 * a byte count its readable form, together with the lower-casing of UTF-8 text. Each test walks a
 * table of inputs and expected results and prints the input when a row fails, so a new case is a
 * new row. Nothing here opens a file: the name alone decides, whatever the content may be.
 */
#include <gtest/gtest.h>

#include <string>

#include "share/file_kinds.hpp"
#include "text/human_size.hpp"
#include "share/media_types.hpp"
#include "text/unicode_lower.hpp"

namespace razorezi {
namespace {

TEST(HumanSize, WorkedValuesAndRoundingTiesToEven) {
    // The value is divided by 1024 until it is below 1024 or the unit is TB, and only then rounded
    // to one decimal. So 3328 / 1024 = 3.25 gives 3.2 and 3840 / 1024 = 3.75 gives 3.8, while 1588
    // / 1024 = 1.5508 is past the tie and gives 1.6. TB is the last unit: the largest 64-bit
    // count, close to 2^64, over 2^40 is 2^24 = 16777216.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0.0 B"},
        {1023, "1023.0 B"},
        {1024, "1.0 KB"},
        {1280, "1.2 KB"},  // 1.25 is exact: the tie goes to the even digit
        {1331, "1.3 KB"},  // 1.2998...
        {1536, "1.5 KB"},
        {1587, "1.5 KB"},  // 1.5498...
        {1588, "1.6 KB"},
        {3328, "3.2 KB"},  // 3.25 exact
        {3840, "3.8 KB"},  // 3.75 exact
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {5000000, "4.8 MB"},
        {1073741824, "1.0 GB"},
        {1099511627776, "1.0 TB"},
        {1125899906842624, "1024.0 TB"},
        {18446744073709551615ull, "16777216.0 TB"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(human_size(bytes), expected) << bytes;
    }
}

TEST(NameExtension, FromTheLastDotUnlessItIsFirstOrLast) {
    // The dot belongs to the result, which is lower-cased beyond ASCII too. In "..a" the last dot
    // is the second character, so it counts; in ".profile" the last dot is the first, so there is
    // no extension.
    const std::pair<const char*, const char*> cases[] = {
        {"a.JPG", ".jpg"}, {"archive.tar.GZ", ".gz"}, {".profile", ""}, {"notes.", ""},
        {"README", ""},    {"..a", ".a"},             {"", ""},        {"x.\xC3\x89T\xC3\x89", ".\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(name_extension(name), expected) << name;
    }
}

TEST(FileIcon, ByExtensionIgnoringCase) {
    const std::string picture = "\U0001F5BC", film = "\U0001F3AC", music = "\U0001F3B5", book = "\U0001F4D5",
                      chart = "\U0001F4CA", memo = "\U0001F4DD", package = "\U0001F4E6", page = "\U0001F4C4";
    // The whole last extension must match: "a.jpgx" is no picture, and ".zip" and "zip." have no
    // extension, so they get the plain page.
    const std::pair<const char*, std::string> cases[] = {
        {"IMG.JPG", picture}, {"x.HEIC", picture},  {"logo.svg", picture}, {"a.webp", picture},
        {"clip.MP4", film},   {"m.mkv", film},      {"s.flac", music},     {"s.M4a", music},
        {"d.pdf", book},      {"t.xlsx", chart},    {"t.csv", chart},      {"w.odt", memo},
        {"z.7z", package},    {"z.tar.gz", package}, {"README", page},     {"notes.txt", page},
        {".zip", page},       {"zip.", page},       {"a.jpgx", page},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(file_icon(name), expected) << name;
    }
}

TEST(IsImage, OnlyTheRasterFormatsTheThumbnailerTakes) {
    for (const char* name : {"a.bmp", "a.GIF", "a.jpeg", "A.JPG", "a.png", "a.webp"}) {
        EXPECT_TRUE(is_image(name)) << name;
    }
    // Narrower than the picture icon: svg and heic files get that icon above but are no images
    // here. A bare "jpg" and ".png" have no extension, and "a.png.txt" ends in another one.
    for (const char* name : {"a.svg", "a.heic", "a.tiff", "jpg", ".png", "a.png.txt", "png."}) {
        EXPECT_FALSE(is_image(name)) << name;
    }
}

TEST(MediaType, RequiredRowsCaseInsensitiveWithAFallback) {
    // Only the last extension counts, so "notes.txt.gz" is gzip and not text. Names without an
    // extension and unknown extensions both end at application/octet-stream.
    const std::pair<const char*, const char*> cases[] = {
        {"a.jpg", "image/jpeg"},     {"a.JPEG", "image/jpeg"},          {"a.png", "image/png"},
        {"a.gif", "image/gif"},      {"a.bmp", "image/bmp"},            {"a.webp", "image/webp"},
        {"a.svg", "image/svg+xml"},  {"clip.MP4", "video/mp4"},         {"a.webm", "video/webm"},
        {"a.mov", "video/quicktime"}, {"a.avi", "video/x-msvideo"},     {"a.pdf", "application/pdf"},
        {"a.txt", "text/plain"},     {"a.csv", "text/csv"},             {"a.htm", "text/html"},
        {"a.HTML", "text/html"},     {"a.css", "text/css"},             {"a.json", "application/json"},
        {"a.mp3", "audio/mpeg"},     {"a.zip", "application/zip"},      {"notes.txt.gz", "application/gzip"},
        {"README", "application/octet-stream"}, {"a.unknownext", "application/octet-stream"},
        {"notes.", "application/octet-stream"}, {".txt", "application/octet-stream"},
        {"photos", "application/octet-stream"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(media_type(name), expected) << name;
    }
}

TEST(UnicodeLower, FullDefaultMappingWithFinalSigma) {
    // A capital sigma becomes the final form when a letter precedes it and none follows, looking
    // past marks such as the apostrophe and the full stop. The length in bytes may change: İ grows
    // from two to three, the Kelvin sign shrinks from three to one. The literals around \xFF are
    // split because a "B" directly after it would be read as another hex digit.
    const std::pair<const char*, const char*> cases[] = {
        {"ABC xyz", "abc xyz"},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                 // ÉTÉ
        {"\xC4\xB0", "i\xCC\x87"},                                   // İ -> i + combining dot
        {"\xE2\x84\xAA", "k"},                                       // Kelvin sign
        {"\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},                    // ΟΣ -> ος
        {"\xCE\xA3", "\xCF\x83"},                                    // Σ alone -> σ
        {"\xCE\x9F\xCE\xA3\xCE\x91", "\xCE\xBF\xCF\x83\xCE\xB1"},    // ΟΣΑ -> οσα
        {"\xCE\x9F\xCE\xA3'.", "\xCE\xBF\xCF\x82'."},                // ignorable marks after it
        {"\xD0\x96", "\xD0\xB6"},                                    // Ж
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                    // Deseret, beyond the BMP
        {"A\xFF" "B", "a\xFF" "b"},                                  // invalid bytes pass unchanged
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(unicode_lower_utf8(text), expected) << text;
    }
}

}  // namespace
}  // namespace razorezi
