#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "about/identity.hpp"
#include "access/access_mode.hpp"
#include "assets/resource_folder.hpp"
#include "net/lan_addresses.hpp"

namespace razorezi {

// The settings record of a run: filled in at start-up (network detection,
// then the launcher or the console prompts) and handed to the servers,
// which copy what they need.
struct Config {
    std::optional<std::string> share_dir;
    std::string pin;
    AccessMode access = AccessMode::full;  // what visitors may do
    int http_port = 0;
    int ws_port = 0;
    std::string lan_ip = "127.0.0.1";  // the chosen one of lan_addresses, or what detection found without them
    std::vector<LanAddress> lan_addresses;  // every address other devices may use, best first
    bool secure = false;  // served over TLS from the computer's own certificate authority
};

// Whether the console run serves securely: RAZOREZI_SECURE set to "1".
bool secure_from_environment();

// The default delete PIN: RAZOREZI_DEFAULT_PIN when it holds four decimal
// digits, otherwise "1234".
std::string default_pin();

// The access mode RAZOREZI_ACCESS names: full when unset or empty; nullopt
// with `error` saying why for any other value that names no mode (a typo
// must not open the share wider than meant).
std::optional<AccessMode> access_from_environment(std::string& error);

// The record a run starts from: no folder, the default PIN, no ports yet.
Config start_config();

std::string lan_url(const Config& config);
std::string ws_url(const Config& config);
// The share's address at another host: "http://laptop.local:8080"
// ("https://..." in secure mode).
std::string url_at(const Config& config, std::string_view host);

// The addresses to choose from, in their order: lan_addresses, led by
// lan_ip where it is none of them (detection found no usable one).
std::vector<LanAddress> address_choices(const Config& config);

// Where the settings record says this run listens.
RunAddress run_address(const Config& config);

}  // namespace razorezi
