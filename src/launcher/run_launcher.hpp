#pragma once

#include "app/launcher_api.hpp"

namespace razorezi::launcher {

// Builds the launcher window, centres it and runs the event loop until the
// window is done. Needs a QApplication.
LaunchResult launch_gui(LauncherHost& host);

}  // namespace razorezi::launcher
