#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "about/identity.hpp"
#include "assets/resource_folder.hpp"

namespace razorezi {

// The settings record of a run: filled in at start-up (network detection,
// then the launcher or the console prompts) and handed to the servers,
// which copy what they need.
struct Config {
    std::optional<std::string> share_dir;
    std::string pin;
    int http_port = 0;
    int ws_port = 0;
    std::string lan_ip = "127.0.0.1";
};

// The default delete PIN: RAZOREZI_DEFAULT_PIN when it holds four decimal
// digits, otherwise "1234".
std::string default_pin();

// The record a run starts from: no folder, the default PIN, no ports yet.
Config start_config();

std::string lan_url(const Config& config);
std::string ws_url(const Config& config);

// Where the settings record says this run listens.
RunAddress run_address(const Config& config);

}  // namespace razorezi
