#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "about/identity.hpp"
#include "assets/resource_folder.hpp"

namespace razorezi {

// The process-wide settings record. Written by the main thread before the
// servers start; read-only afterwards, so readers take no lock.
struct Config {
    std::optional<std::string> share_dir;
    std::string pin;
    int http_port = 0;
    int ws_port = 0;
    std::string lan_ip = "127.0.0.1";
};

extern Config CONFIG;

// The default delete PIN: RAZOREZI_DEFAULT_PIN when it holds four decimal
// digits, otherwise "1234".
std::string default_pin();

// Puts CONFIG back at its start values.
void reset_config();

std::string lan_url();
std::string ws_url();

// Where the settings record says this run listens.
RunAddress run_address();

}  // namespace razorezi
