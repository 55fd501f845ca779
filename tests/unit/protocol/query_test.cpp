/*
 * Checks the steps that take a request target apart. split_target() separates path and query and
 * leaves escapes alone, so "/a%2Fb" stays one segment; percent_decode() and parse_query() decode
 * afterwards, each by its own rules.
 */
#include "protocol/query.hpp"

#include <gtest/gtest.h>

namespace razorezi {
namespace {

TEST(SplitTarget, TakesThePathOfAUrlReference) {
    struct Case {
        const char* target;
        const char* path;
        const char* query;
    };
    // The fragment is cut off before the query is looked for, so the question mark in "#frag?x"
    // starts none. Parameters after a semicolon are dropped from the last segment only: "/a;b/c;d"
    // becomes "/a;b/c".
    const Case cases[] = {
        {"/api/files?path=a", "/api/files", "path=a"},
        {"/dl/a.txt#frag?x", "/dl/a.txt", ""},
        {"/dl/a;b/c;d?q=1", "/dl/a;b/c", "q=1"},
        {"http://host:8080/api/meta?x=1", "/api/meta", "x=1"},
        {"//host/api/meta", "/api/meta", ""},
        {"//[::1]:80/x", "/x", ""},
        {"http://host", "", ""},
        {"/", "/", ""},
        {"/a%2Fb", "/a%2Fb", ""},
    };
    for (const auto& c : cases) {
        const TargetParts parts = split_target(c.target);
        EXPECT_EQ(parts.path, c.path) << c.target;
        EXPECT_EQ(parts.query, c.query) << c.target;
    }
}

TEST(SplitTarget, RejectsUnbalancedBracketsInTheHost) {
    EXPECT_THROW(split_target("//[::1/x"), BadTargetHost);
    EXPECT_THROW(split_target("http://a]b/x"), BadTargetHost);
    EXPECT_NO_THROW(split_target("/[x/y"));  // no host part: brackets are path text
}

TEST(PercentDecode, DecodesUtf8AndKeepsMalformedEscapes) {
    using namespace std::string_literals;
    // A plus sign stays a plus here, unlike in a query. Broken escapes are kept as text, while
    // bytes that decode to invalid UTF-8 become U+FFFD. Dot segments and zero bytes come through,
    // so the result is not yet a checked path.
    const std::pair<std::string, std::string> cases[] = {
        {"photos%2Fa.jpg", "photos/a.jpg"},
        {"a+b", "a+b"},
        {"caf%C3%A9", "caf\xC3\xA9"},
        {"%ff", "\xEF\xBF\xBD"},
        {"%zz%4", "%zz%4"},
        {"100%", "100%"},
        {"%E2%82", "\xEF\xBF\xBD"},
        {"..%2F..%2Fx", "../../x"},
        {"a%00b", "a\0b"s},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(percent_decode(input), expected) << input;
    }
}

TEST(ParseQuery, DecodesFormStyle) {
    // Fields without a value, "x" and "empty=", are dropped. A plus becomes a space while %2B
    // becomes a plus, and only the first equals sign separates, which leaves "v=w" as a value.
    const QueryFields fields = parse_query("path=a+b&x&empty=&path=a%2Bb&n%C3%A9=v=w");
    const QueryFields expected = {{"path", "a b"}, {"path", "a+b"}, {"n\xC3\xA9", "v=w"}};
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(first_value(fields, "path"), "a b");
    EXPECT_EQ(all_values(fields, "path"), (std::vector<std::string>{"a b", "a+b"}));
    EXPECT_FALSE(first_value(fields, "empty").has_value());
    EXPECT_TRUE(parse_query("").empty());
}

}  // namespace
}  // namespace razorezi
