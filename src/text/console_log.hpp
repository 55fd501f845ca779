#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace razorezi {

// Where a console line goes.
enum class LogStream {
    // The running lines the owner watches while sharing (start-up and
    // addresses, thumbnail and ZIP lines, PIN notices): standard output.
    running,
    // Everything else: a request or a part of the server that failed, and
    // why: standard error.
    diagnostics,
};

// Prints one line. The whole text goes through console_safe first, so a
// file name, a path or an error's wording from outside cannot steer the
// terminal; the line is written whole (lines of several threads never
// mix) and flushed.
void log_line(LogStream stream, std::string_view text);
// Prints lines that belong together in one write, each escaped as above:
// a reader of the stream sees all of them or none yet.
void log_lines(LogStream stream, const std::vector<std::string>& lines);

}  // namespace razorezi
