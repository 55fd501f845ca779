#pragma once

#include <iosfwd>

namespace razorezi {

struct Config;

// The console run mode: asks for the folder and the PIN on `in`, starts the
// servers for `config` (detected already) and shares until Ctrl+C. Returns the process exit status.
int run_console(std::istream& in, Config& config);

}  // namespace razorezi
