#include "text/console_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace razorezi {
namespace {

TEST(ConsoleSafe, EscapesControlsAndStrayBytesAndKeepsEverythingElse) {
    const std::pair<std::string, std::string> cases[] = {
        {"photo 1.jpg", "photo 1.jpg"},
        {"\x1b[2Jcleared.png", "\\x1b[2Jcleared.png"},        // clear screen
        {"\x1b]0;owned\x07.jpg", "\\x1b]0;owned\\x07.jpg"},  // set the window title
        {"a\rb\nc\td\x7f", "a\\x0db\\x0ac\\x09d\\x7f"},
        {"\xc2\x9b" "31m.jpg", "\\u009b31m.jpg"},             // C1 CSI as UTF-8
        {"\x9b" "31m.jpg", "\\x9b31m.jpg"},                    // a lone C1 byte
        {"caf\xc3\xa9 \xe2\x9c\x85 \xf0\x9f\x93\xb7", "caf\xc3\xa9 \xe2\x9c\x85 \xf0\x9f\x93\xb7"},
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},                      // U+00A0 is past the C1 range
        {std::string("nul\0x", 5), "nul\\x00x"},
    };
    for (const auto& [raw, printed] : cases) EXPECT_EQ(console_safe(raw), printed) << raw;
}

}  // namespace
}  // namespace razorezi
