#pragma once

#include <string>
#include <string_view>

namespace razorezi {

// `text` with A to Z made a to z, every other byte as it is: the case rule
// of protocol words and host names, whatever the process's locale.
std::string ascii_lower(std::string_view text);

// Whether `a` and `b` are the same but for the case of A to Z.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace razorezi
