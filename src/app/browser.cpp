#include "app/browser.hpp"

#include <cstdlib>

#include "platform/desktop.hpp"

namespace razorezi {

void open_browser(const std::string& url) {
    // Tests and benchmarks run the program many times without a browser.
    if (std::getenv("RAZOREZI_NO_BROWSER") != nullptr) return;
    platform::launch_browser(url);
}

}  // namespace razorezi
