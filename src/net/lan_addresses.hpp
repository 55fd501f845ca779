#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/network_names.hpp"

namespace razorezi {

// One address other devices may use to reach this computer.
struct LanAddress {
    std::string interface_name;  // "wlan0", "Wi-Fi"
    std::string address;    // "192.168.1.20", "fd12::5"
    bool virtual_adapter = false;  // a virtual, VPN or container adapter: rarely what a phone can reach
};

// Whether the adapter's name or description marks it as one of a virtual
// machine, a container or a VPN: Docker and other container bridges, veth
// pairs, libvirt, VirtualBox, VMware, Hyper-V and WSL switches, TUN/TAP,
// WireGuard, ZeroTier, Tailscale.
bool names_virtual_adapter(std::string_view adapter_name, std::string_view description);

// The addresses of interfaces that are up, best first: loopback,
// link-local and unspecified addresses left out. Adapters the system or
// their name mark as a virtual machine's, container's or VPN's come last,
// after other adapters without hardware (a bridge holding the LAN, say),
// which come after network cards. Among equals, `route_address` (the
// address the default route leaves from, as detection finds it) first, then
// IPv4 before IPv6, private LAN ranges first, then the system's order.
std::vector<LanAddress> rank_lan_addresses(const std::vector<platform::InterfaceAddress>& found,
                                           std::string_view route_address);

// `address` as the host part of a URL: IPv6 in brackets.
std::string url_host(std::string_view address);

}  // namespace razorezi
