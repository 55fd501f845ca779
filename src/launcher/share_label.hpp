#pragma once

#include <string>
#include <string_view>

namespace razorezi::launcher {

// "📁 " and the share path; a path over 45 characters shows as "…" and its
// last 42 characters. Characters are Unicode code points of the UTF-8 text.
std::string share_label_text(std::string_view path);

}  // namespace razorezi::launcher
