#pragma once

#include <string>

namespace razorezi::platform {

// Whether this session has a desktop a window could open on (a display
// named in the environment on POSIX systems; always on Windows).
bool desktop_configured();

// Asks the desktop to open `url` in the default browser and returns at once;
// does nothing where there is no desktop to ask.
void launch_browser(const std::string& url);

}  // namespace razorezi::platform
