#pragma once

#include <string>

namespace razorezi::platform {

// The name of a connected network the system treats as public, where its
// firewall blocks programs from other devices (Windows' "Public network"
// profile); empty when there is none, or the system has no such profiles.
std::string public_network_name();

}  // namespace razorezi::platform
