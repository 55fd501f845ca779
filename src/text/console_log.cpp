#include "text/console_log.hpp"

#include <iostream>
#include <mutex>
#include <string>

#include "text/console_text.hpp"

namespace razorezi {

void log_line(LogStream stream, std::string_view text) {
    static std::mutex writing;
    const std::string line = console_safe(text) + "\n";
    std::ostream& out = stream == LogStream::running ? std::cout : std::cerr;
    const std::lock_guard lock(writing);
    out << line << std::flush;
}

}  // namespace razorezi
