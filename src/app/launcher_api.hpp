#pragma once

// The one interface between the core and the launcher plugin. The plugin
// sees only this header; the core implements LauncherHost.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace razorezi {

struct Config;

// One address the share may be shown at.
struct AddressChoice {
    std::string url;    // "http://192.168.1.20:8080"
    std::string label;  // "192.168.1.20 · wlan0", as the choice lists it
};

// One text of the shared text board, as the launcher shows it.
struct BoardText {
    std::uint64_t id = 0;
    std::string text;
    std::string from;    // the sender's address, or "this computer"
    std::string device;  // "Android phone", ...; may be empty
    std::int64_t time = 0;  // seconds since 1970 (UTC)
};

// What the launcher may ask of the core.
class LauncherHost {
public:
    virtual ~LauncherHost() = default;

    // The settings record; the launcher writes share_dir, pin and access before starting.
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

    // The computer's addresses to choose from, and which one lan_url() is.
    virtual std::vector<AddressChoice> address_choices() = 0;
    virtual std::size_t chosen_address() = 0;
    // Shows the share at another of address_choices(): lan_url(), the page,
    // the QR code and the metadata record follow.
    virtual void choose_address(std::size_t index) = 0;
    // The share's address by the computer's name on the network
    // ("http://laptop.local:8080") while the share is announced; else empty.
    virtual std::string network_name_url() = 0;
    // The name of a connected network the system treats as public (its
    // firewall then blocks other devices); empty when there is none.
    virtual std::string public_network() = 0;

    // While sharing: puts a text on the board for every device; an empty
    // text on success, else why it was refused.
    virtual std::string post_text(const std::string& text) = 0;
    // The board's texts, newest first.
    virtual std::vector<BoardText> text_entries() = 0;
    // Copies files into the top of the share (stamped names, never
    // replacing) and tells every open page; the names they got there, the
    // first failure in `error`.
    virtual std::vector<std::string> send_files(const std::vector<std::filesystem::path>& files, std::string& error) = 0;

    // Secure mode (config().secure, set before start_servers): while a
    // secure share runs, the computer's certificate authority's SHA-256
    // fingerprint and the address of the page that tells a device how to
    // trust it; empty otherwise.
    virtual std::string authority_fingerprint() = 0;
    virtual std::string trust_url() = 0;
    // Deletes the computer's certificate authority; the next secure start
    // makes a new one, which every device must trust anew (and should
    // remove the old one). Returns an empty text on success, else why not
    // (refused once a secure share has started in this run).
    virtual std::string forget_authority() = 0;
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
