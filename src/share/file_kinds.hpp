#pragma once

#include <string>
#include <string_view>

namespace razorezi {

// The extension of a file name: from its last "." to the end, lower-cased;
// empty when there is none or the "." is the name's first or last character.
std::string name_extension(std::string_view name);

// One emoji for the kind of file the name's extension suggests.
std::string_view file_icon(std::string_view name);

// Whether the name is a raster image the thumbnailer takes
// (.bmp .gif .jpeg .jpg .png .webp).
bool is_image(std::string_view name);

}  // namespace razorezi
