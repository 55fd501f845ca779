/*
 * Checks the rules for names given to new or renamed entries, where no value means the name is
 * accepted and a text is the reason shown for refusing it. The last test covers the path
 * comparison that tells whether one folder lies within another.
 */
#include <gtest/gtest.h>

#include <string>

#include "share/share_path.hpp"

namespace razorezi {
namespace {

TEST(NameRefusal, TakesOrdinaryNames) {
    // Several of these are near misses: "CONSOLE", "COM10", "LPT" and "nul_" only resemble device
    // names, and in "x.con" the device name is the extension, which does not count.
    for (const char* name : {"photos", "a.txt", "Résumé 2024.pdf", "日本語", "con-notes", "CONSOLE", "COM10", "a..b",
                             "LPT", "nul_", "x.con"})
        EXPECT_EQ(name_refusal(name), std::nullopt) << name;
    EXPECT_EQ(name_refusal(std::string(255, 'n')), std::nullopt);
}

TEST(NameRefusal, RefusesWhatUploadsWouldRepairOrWindowsCannotHold) {
    struct Case {
        std::string name;
        const char* reason;
    };
    // The exact reason also fixes which rule answers first: ".." gets its own message, not the one
    // about a leading dot. Device names match in any case, up to the first dot and without spaces
    // before it, so "aux .txt" is refused.
    const Case cases[] = {
        {"", "A name cannot be empty"},
        {".", "A name cannot be . or .."},
        {"..", "A name cannot be . or .."},
        {"a/b", "A name cannot hold / or \\"},
        {"a\\b", "A name cannot hold / or \\"},
        {"a:b", "A name cannot hold : * ? \" < > | or control characters"},
        {"a|b", "A name cannot hold : * ? \" < > | or control characters"},
        {"a\nb", "A name cannot hold : * ? \" < > | or control characters"},
        {std::string("a\0b", 3), "A name cannot hold : * ? \" < > | or control characters"},
        {"\xff\xfe", "A name must be valid UTF-8 text"},
        {".hidden", "A name cannot begin or end with a dot or a space"},
        {"trailing.", "A name cannot begin or end with a dot or a space"},
        {"trailing ", "A name cannot begin or end with a dot or a space"},
        {"CON", "'CON' is a device name Windows reserves"},
        {"nul.tar.gz", "'nul.tar.gz' is a device name Windows reserves"},
        {"Lpt9", "'Lpt9' is a device name Windows reserves"},
        {"aux .txt", "'aux .txt' is a device name Windows reserves"},
        {std::string(256, 'n'), "That name is too long"},
    };
    for (const auto& c : cases) EXPECT_EQ(name_refusal(c.name), std::optional<std::string>(c.reason)) << c.name;
}

TEST(SameOrBelow, ComparesWholeComponents) {
    struct Case {
        const char* inner;
        const char* outer;
        bool below;
    };
    // "docs2" begins with "docs" but is another folder, so a plain prefix test would be wrong.
    // Everything lies below the empty path, the root.
    const Case cases[] = {
        {"docs", "docs", true},       {"docs/inner", "docs", true}, {"docs/inner/deep", "docs/inner", true},
        {"docs2", "docs", false},     {"doc", "docs", false},       {"", "docs", false},
        {"other/docs", "docs", false}, {"anything", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_same_or_below(c.inner, c.outer), c.below) << c.inner << " " << c.outer;
}

}  // namespace
}  // namespace razorezi
