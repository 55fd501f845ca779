#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace razorezi {

inline constexpr std::string_view LOGO_FILE_NAME = "razorezi_logo.png";
inline constexpr std::string_view ICON_FILE_NAME = "razorezi_logo.ico";

// razorezi_logo.png and razorezi_logo.ico in the resource folder.
std::filesystem::path logo_file_path();
std::filesystem::path icon_file_path();

// The PNG built into the program (779 x 266 RGBA).
std::string_view builtin_logo_png();

// PNG bytes of the logo image: the logo file in the resource folder if it
// exists, else the built-in logo. Throws std::system_error when the logo
// file exists but cannot be read.
std::string logo_image_png();

}  // namespace razorezi
