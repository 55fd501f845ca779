/*
 * Checks that log lines reach the right standard stream, end in a newline and have control
 * characters and stray bytes escaped. Captured swaps the stream's buffer for a string and puts the
 * old one back when it goes out of scope.
 */
#include "text/console_log.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

namespace razorezi {
namespace {

// Sends a standard stream into a string while it lives.
class Captured {
public:
    // Setting a new buffer returns the old one, which is kept for the destructor.
    explicit Captured(std::ostream& stream) : stream_(stream), before_(stream.rdbuf(text_.rdbuf())) {}
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    ~Captured() { stream_.rdbuf(before_); }

    std::string text() const { return text_.str(); }

private:
    std::ostream& stream_;
    // Must be declared before `before_`, whose initializer already uses this buffer.
    std::ostringstream text_;
    std::streambuf* before_;
};

TEST(LogLine, EachStreamGetsItsLinesWithOutsideTextEscaped) {
    struct Case {
        LogStream stream;
        std::string text;
        std::string printed;
    };
    const Case cases[] = {
        {LogStream::running, "  \u2705 ZIP served (3 KiB)", "  \u2705 ZIP served (3 KiB)\n"},
        {LogStream::running, "Thumbnail error (\x1b]0;owned\x07.png)", "Thumbnail error (\\x1b]0;owned\\x07.png)\n"},
        {LogStream::diagnostics, "upload 1 from 10.0.0.2: '\x1b[2Jx\ny'", "upload 1 from 10.0.0.2: '\\x1b[2Jx\\x0ay'\n"},
        {LogStream::diagnostics, "bad \xff byte, C1 \xc2\x9b", "bad \\xff byte, C1 \\u009b\n"},
        {LogStream::running, "", "\n"},
    };
    for (const auto& c : cases) {
        // Both streams are captured anew for each case, so text from one case cannot leak into the
        // next and a line on the wrong stream is noticed.
        const Captured out(std::cout);
        const Captured err(std::cerr);
        log_line(c.stream, c.text);
        EXPECT_EQ((c.stream == LogStream::running ? out : err).text(), c.printed) << c.text;
        EXPECT_EQ((c.stream == LogStream::running ? err : out).text(), "") << c.text;
    }
}

TEST(LogLines, WritesLinesThatBelongTogetherAtOnceEachEscaped) {
    const Captured out(std::cout);
    // The newlines between entries are real ones, while the escape byte inside an entry is printed
    // as \x1b. An empty entry gives a blank line.
    log_lines(LogStream::running, {"  running at http://10.0.0.2:8000", "  Sharing : /home/\x1b[31mred", ""});
    EXPECT_EQ(out.text(), "  running at http://10.0.0.2:8000\n  Sharing : /home/\\x1b[31mred\n\n");
}

}  // namespace
}  // namespace razorezi
