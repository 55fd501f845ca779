#include "platform/network_profile.hpp"

namespace razorezi::platform {

// Linux and other POSIX systems give networks no firewall profile.
std::string public_network_name() { return ""; }

}  // namespace razorezi::platform
