#pragma once

#include <array>
#include <string>
#include <string_view>

namespace razorezi {

inline constexpr std::array<int, 6> ICON_SIZES = {16, 32, 48, 64, 128, 256};

// A Windows icon holding one PNG entry per size of ICON_SIZES, each the
// picture fitted into the square and centred on transparency.
// Throws vips::VError when `picture` cannot be decoded.
std::string build_ico(std::string_view picture);

// Writes razorezi_logo.ico into the resource folder when the logo file is
// there and the icon file is not; prints its one console line. Never throws.
void ensure_icon_file();

}  // namespace razorezi
