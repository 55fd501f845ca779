#pragma once

#include <filesystem>
#include <string>

#include "share/share.hpp"

namespace razorezi {

// What copying one file of this computer into the share came to: the name
// it got in the share's top folder, or why it was not copied.
struct Placed {
    std::string name;   // empty on failure
    std::string error;  // empty on success
};

// Copies `file` into the top folder of `share` as an upload of it would be
// stored: the time stamp before its name, a counter on a clash, never
// replacing anything. A copy that fails half-way is removed again.
Placed place_in_share(const Share& share, const std::filesystem::path& file);

}  // namespace razorezi
