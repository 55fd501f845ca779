#pragma once

#include <string_view>

namespace razorezi {

// True when `given` equals `expected` exactly. The time taken depends only
// on the length of `given`, never on where the texts first differ.
bool pin_matches(std::string_view given, std::string_view expected);

}  // namespace razorezi
