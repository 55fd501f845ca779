#pragma once

#include <string>
#include <string_view>

namespace razorezi {

// Text from outside (a file name, a path in an error) made safe to print on
// the owner's terminal: C0 controls and DEL become "\xNN", C1 controls
// (U+0080 to U+009F) "\u00NN", and bytes that are not UTF-8 "\xNN", so a
// name cannot clear the screen, retitle the window or move the cursor.
// Everything else is kept as it is.
std::string console_safe(std::string_view text);

}  // namespace razorezi
