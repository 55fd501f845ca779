#include "text/console_log.hpp"

#include <iostream>
#include <mutex>
#include <string>

#include "text/console_text.hpp"

namespace razorezi {

namespace {

void write(LogStream stream, const std::string& text) {
    static std::mutex writing;
    std::ostream& out = stream == LogStream::running ? std::cout : std::cerr;
    const std::lock_guard lock(writing);
    out << text << std::flush;
}

}  // namespace

void log_line(LogStream stream, std::string_view text) { write(stream, console_safe(text) + "\n"); }

void log_lines(LogStream stream, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += console_safe(line) + "\n";
    write(stream, text);
}

}  // namespace razorezi
