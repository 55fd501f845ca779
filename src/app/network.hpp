#pragma once

#include <stdexcept>
#include <string>

namespace razorezi {

struct NoFreePort : std::runtime_error {
    NoFreePort() : std::runtime_error("No free port found") {}
};

// The address other devices use to reach this computer; "127.0.0.1" when
// there is no route. Sends nothing.
std::string get_lan_ip();

// The first port of start..start+199 that can be bound on all interfaces.
// Throws NoFreePort when none can.
int find_free_port(int start = 8080);

struct Config;

// Fills lan_ip, http_port and ws_port of `config`.
void detect_network(Config& config);

}  // namespace razorezi
