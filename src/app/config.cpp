/*
 * Reads a run's settings from the environment and derives its URLs and address choices from the
 * settings record. Page and WebSocket URLs take their scheme from the same secure flag but use
 * separate ports.
 */
#include "app/config.hpp"
#include "text/decimal.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace razorezi {

namespace {

bool is_four_digits(std::string_view text) { return text.size() == 4 && all_digits(text); }

}  // namespace

std::string default_pin() {
    const char* value = std::getenv("RAZOREZI_DEFAULT_PIN");
    // An unsuitable value falls back silently, unlike a bad access mode, which is reported.
    if (value != nullptr && is_four_digits(value)) return value;
    return "1234";
}

std::optional<AccessMode> access_from_environment(std::string& error) {
    const char* value = std::getenv("RAZOREZI_ACCESS");
    if (value == nullptr || std::string_view(value).empty()) return AccessMode::full;
    if (auto mode = parse_access_mode(value)) return mode;
    error = "RAZOREZI_ACCESS must be one of full, view, dropbox or pin, not '" + std::string(value) + "'";
    return std::nullopt;
}

// The values are positional and must follow the order of Config's fields.
Config start_config() { return Config{std::nullopt, default_pin(), AccessMode::full, 0, 0, "127.0.0.1", {}, false}; }

bool secure_from_environment() {
    const char* value = std::getenv("RAZOREZI_SECURE");
    // Only the exact text "1" counts; "true" leaves the run on plain HTTP.
    return value != nullptr && std::string_view(value) == "1";
}

std::string lan_url(const Config& config) { return url_at(config, url_host(config.lan_ip)); }

// The host goes in as given; a caller holding a raw address passes it through url_host first, as
// lan_url does.
std::string url_at(const Config& config, std::string_view host) {
    return (config.secure ? "https://" : "http://") + std::string(host) + ":" + std::to_string(config.http_port);
}

std::vector<LanAddress> address_choices(const Config& config) {
    std::vector<LanAddress> choices = config.lan_addresses;
    const bool listed = std::any_of(choices.begin(), choices.end(),
                                    [&](const LanAddress& choice) { return choice.address == config.lan_ip; });
    if (!listed) choices.insert(choices.begin(), LanAddress{"", config.lan_ip, false});
    return choices;
}

RunAddress run_address(const Config& config) { return {config.lan_ip, config.http_port, config.ws_port}; }

std::string ws_url(const Config& config) {
    return (config.secure ? "wss://" : "ws://") + url_host(config.lan_ip) + ":" + std::to_string(config.ws_port);
}

}  // namespace razorezi
