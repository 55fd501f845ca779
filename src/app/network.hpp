#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/lan_addresses.hpp"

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

// The address to show first among `ranked` (best first): the one
// `preferred` names, by its address or its interface's name, else the best;
// `detected` (the default route's, or loopback) when there is none.
std::string first_address(const std::vector<LanAddress>& ranked, std::string_view preferred,
                          const std::string& detected);

struct Config;

// Fills lan_addresses, lan_ip, http_port and ws_port of `config`. The
// environment variable RAZOREZI_ADDRESS (an address or an interface's name)
// chooses another address than the best.
void detect_network(Config& config);

}  // namespace razorezi
