#pragma once

#include <string_view>

namespace razorezi {

constexpr std::string_view DEFAULT_MEDIA_TYPE = "application/octet-stream";

// The media type registered for a file name's extension (letter case
// ignored), or "application/octet-stream". `name` is one name component.
std::string_view media_type(std::string_view name);

}  // namespace razorezi
