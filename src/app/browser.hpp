#pragma once

#include <string>

namespace razorezi {

// Opens `url` in the desktop's default browser. Does nothing without a
// display (a console browser would take over the terminal) or when
// RAZOREZI_NO_BROWSER is set; failures are ignored.
void open_browser(const std::string& url);

}  // namespace razorezi
