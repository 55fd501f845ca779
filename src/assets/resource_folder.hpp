#pragma once

#include <filesystem>

namespace razorezi {

// The folder holding the resource files (logo, icon, launcher plugin): the
// running executable's folder, links resolved. Fixed on first use.
const std::filesystem::path& script_dir();

}  // namespace razorezi
