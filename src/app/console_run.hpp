#pragma once

#include <iosfwd>

namespace razorezi {

// The console run mode: asks for the folder and the PIN on `in`, starts the
// servers and shares until Ctrl+C. Returns the process exit status.
int _console_run(std::istream& in);

}  // namespace razorezi
