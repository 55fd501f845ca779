#pragma once

#include <optional>
#include <string>

namespace razorezi::launcher {

// The Qt platform to open windows on, after checking that it can be reached:
// QApplication aborts the process when its platform cannot start, so this
// runs first. Nullopt when no usable display exists.
//   QT_QPA_PLATFORM set: its entries in order ("wayland;xcb"); otherwise
//   wayland when only WAYLAND_DISPLAY is set, else xcb; on Windows, windows
//   (its plugin in platforms\ beside the program).
std::optional<std::string> usable_platform();

}  // namespace razorezi::launcher
