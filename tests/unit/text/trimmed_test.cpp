/*
 * Checks that the characters asked for, spaces and tabs by default, are dropped from both ends
 * only, even when nothing else is left.
 */
#include "text/trimmed.hpp"

#include <gtest/gtest.h>

namespace razorezi {
namespace {

TEST(Trimmed, DropsTheCharactersAskedForAtEitherEnd) {
    EXPECT_EQ(trimmed(" \tvalue \t"), "value");
    EXPECT_EQ(trimmed(" \r\n "), "\r\n");  // blanks only, by default
    EXPECT_EQ(trimmed(" \r\nb\r\n", " \t\r\n"), "b");
    EXPECT_EQ(trimmed("\"C:\\folder\"", "\""), "C:\\folder");
    EXPECT_EQ(trimmed("\"\"", "\""), "");
    EXPECT_EQ(trimmed("a b", " "), "a b");
}

}  // namespace
}  // namespace razorezi
