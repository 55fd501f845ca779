#include "app/config.hpp"

#include <cstdlib>
#include <string_view>

namespace razorezi {

namespace {

bool is_four_digits(std::string_view text) {
    if (text.size() != 4) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

Config CONFIG{std::nullopt, default_pin(), 0, 0, "127.0.0.1"};

std::string default_pin() {
    const char* value = std::getenv("RAZOREZI_DEFAULT_PIN");
    if (value != nullptr && is_four_digits(value)) return value;
    return "1234";
}

void reset_config() { CONFIG = Config{std::nullopt, default_pin(), 0, 0, "127.0.0.1"}; }

std::string lan_url() { return "http://" + CONFIG.lan_ip + ":" + std::to_string(CONFIG.http_port); }

RunAddress run_address() { return {CONFIG.lan_ip, CONFIG.http_port, CONFIG.ws_port}; }

std::string ws_url() { return "ws://" + CONFIG.lan_ip + ":" + std::to_string(CONFIG.ws_port); }

}  // namespace razorezi
