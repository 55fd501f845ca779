#pragma once

#include <optional>

#include "app/config.hpp"
#include "app/launcher_api.hpp"

namespace razorezi {

// Loads the launcher plugin beside the executable and runs it over a
// host holding `config`. Returns
// nullopt when the launcher is unavailable (no plugin, no Qt, no display, or
// the window could not be built), so the console run mode follows.
std::optional<LaunchResult> try_launch_gui(const Config& config);

}  // namespace razorezi
