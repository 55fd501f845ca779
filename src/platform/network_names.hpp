#pragma once

#include <string>
#include <vector>

namespace razorezi::platform {

// What the system tells of the adapter behind an address.
enum class AdapterKind {
    hardware,  // a network card, wired or wireless
    virtual_adapter,  // no hardware behind it (Linux: no device in sysfs; a bridge, a veth)
    tunnel,    // point-to-point or tunnel: VPNs (Linux IFF_POINTOPOINT; Windows tunnel and PPP types)
    unknown,   // the system does not say
};

// One address of one network interface, with what the system says of its adapter.
struct InterfaceAddress {
    std::string interface_name;    // "eth0", "wlan0"; on Windows the adapter's name ("Wi-Fi", "vEthernet (WSL)")
    std::string address;      // "192.168.1.20", "fe80::1c2b:3aff:fe4d:5e6f" (no zone)
    std::string description;  // Windows: the adapter's description ("Hyper-V Virtual Ethernet Adapter"); else empty
    AdapterKind kind = AdapterKind::unknown;
    bool up = false;          // the interface is up and connected
    bool loopback = false;
};

// Every address of every network interface, as the system lists them now.
// Empty when they cannot be read. Sends nothing.
std::vector<InterfaceAddress> interface_list();

// The addresses of the machine's network interfaces as text ("192.168.1.20",
// "fe80::1c2b:3aff:fe4d:5e6f", without a zone), loopback included, as the
// system lists them now. Empty when they cannot be read. Sends nothing.
std::vector<std::string> interface_addresses();

// The computer's own name on the network ("laptop"); empty when unknown.
std::string computer_name();

}  // namespace razorezi::platform
