#pragma once

// The one interface between the core and the launcher plugin. The plugin
// sees only this header; the core implements LauncherHost.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace razorezi {

struct Config;

// What the launcher may ask of the core.
class LauncherHost {
public:
    virtual ~LauncherHost() = default;

    // The settings record; the launcher writes share_dir and pin before starting.
    virtual Config& config() = 0;
    virtual std::string default_pin() = 0;
    virtual std::string lan_url() = 0;
    virtual const std::filesystem::path& script_dir() = 0;

    // Starts the servers; returns an empty text on success, else the error.
    virtual std::string start_servers() = 0;
    // Shuts the HTTP server down and waits for its accept loop to end.
    virtual void stop_servers() = 0;

    // PNG bytes of the QR code of `text`; empty on failure, with the reason in `error`.
    virtual std::string qr_png(const std::string& text, std::string& error) = 0;
    virtual std::string logo_png() = 0;  // PNG bytes of the logo image
    virtual std::vector<std::pair<std::string, std::string>> web_meta() = 0;
    virtual void open_browser(const std::string& url) = 0;
};

// What launch_gui came to.
enum class LaunchResult : int {
    stopped = 0,         // shared, then stopped: the run ends normally
    exit_requested = 1,  // closed before sharing: "  Exiting." printed, status 0
    unavailable = 2,     // no display or the window could not be built: use the console
};

}  // namespace razorezi

// Exported by the plugin (librazorezi_launcher.so beside the executable).
extern "C" int razorezi_launch_gui(razorezi::LauncherHost* host);
using razorezi_launch_gui_fn = int (*)(razorezi::LauncherHost*);
