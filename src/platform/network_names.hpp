#pragma once

#include <string>
#include <vector>

namespace razorezi::platform {

// The addresses of the machine's network interfaces as text ("192.168.1.20",
// "fe80::1c2b:3aff:fe4d:5e6f", without a zone), loopback included, as the
// system lists them now. Empty when they cannot be read. Sends nothing.
std::vector<std::string> interface_addresses();

// The computer's own name on the network ("laptop"); empty when unknown.
std::string computer_name();

}  // namespace razorezi::platform
