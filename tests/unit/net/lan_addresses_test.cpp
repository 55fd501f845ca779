/*
 * Checks how the machine's interface addresses are filtered and ranked for showing to other
 * devices, how an adapter is recognised as virtual, and how an address is written into a URL. The
 * ranking tests build interface lists with up(), run them through rank_lan_addresses together with
 * the default route's address, and mostly compare only the order of the addresses that come back.
 * An empty route means that no address gets the route's preference.
 */
#include "net/lan_addresses.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace razorezi {
namespace {

using platform::AdapterKind;
using platform::InterfaceAddress;

// Builds an interface that is up and not loopback, so a test spells out only what matters to it;
// the kind defaults to hardware and the description to empty.
InterfaceAddress up(std::string name, std::string address, AdapterKind kind = AdapterKind::hardware,
                    std::string description = "") {
    return {std::move(name), std::move(address), std::move(description), kind, true, false};
}

// Reduces the ranked entries to their addresses, in order, so that a whole ranking can be compared
// with one expected list.
std::vector<std::string> addresses_of(const std::vector<LanAddress>& ranked) {
    std::vector<std::string> out;
    for (const auto& entry : ranked) out.push_back(entry.address);
    return out;
}

TEST(RankLanAddresses, LeavesOutWhatNoOtherDeviceCanUse) {
    InterfaceAddress down = up("eth1", "192.168.5.5");
    down.up = false;
    InterfaceAddress loopback = up("lo", "127.0.0.1");
    loopback.loopback = true;
    const std::vector<InterfaceAddress> found = {
        loopback,           up("lo", "::1"),          up("eth0", "169.254.10.1"), up("eth0", "fe80::1"),
        up("eth0", "0.0.0.0"), down,                  up("eth0", "::ffff:10.0.0.1"), up("eth0", "not an address"),
        up("eth0", "192.168.1.20"),
    };
    EXPECT_EQ(addresses_of(rank_lan_addresses(found, "")), std::vector<std::string>{"192.168.1.20"});
}

TEST(RankLanAddresses, NetworkCardsFirstThenAdaptersWithoutHardwareThenVirtualAndVpnOnes) {
    struct Case {
        const char* what;
        std::vector<InterfaceAddress> found;
        std::string route;
        std::vector<std::string> ranked;
    };
    const Case cases[] = {
        {"Docker's bridge listed first still comes last",
         {up("docker0", "172.17.0.1", AdapterKind::virtual_adapter), up("wlan0", "192.168.1.20")},
         "",
         {"192.168.1.20", "172.17.0.1"}},
        {"a VPN holding the default route does not win over the LAN",
         {up("tun0", "10.8.0.2", AdapterKind::tunnel), up("eth0", "192.168.1.20")},
         "10.8.0.2",
         {"192.168.1.20", "10.8.0.2"}},
        {"the default route's address leads among equals",
         {up("eth0", "192.168.1.20"), up("eth1", "10.0.0.7")},
         "10.0.0.7",
         {"10.0.0.7", "192.168.1.20"}},
        {"a bridge holding the LAN beats a veth and a container bridge",
         {up("veth12ab", "10.10.0.1", AdapterKind::virtual_adapter),
          up("br0", "192.168.1.20", AdapterKind::virtual_adapter),
          up("br-5f2c", "172.18.0.1", AdapterKind::virtual_adapter)},
         "",
         {"192.168.1.20", "10.10.0.1", "172.18.0.1"}},
        {"a network card beats a bridge",
         {up("br0", "192.168.1.20", AdapterKind::virtual_adapter), up("eth0", "192.168.2.20")},
         "",
         {"192.168.2.20", "192.168.1.20"}},
        {"IPv4 before IPv6, private ranges first, then the system's order",
         {up("eth0", "2001:db8::5"), up("eth0", "fd12::5"), up("eth0", "100.70.1.1"), up("eth0", "10.1.1.1"),
          up("eth0", "172.20.0.9")},
         "",
         {"10.1.1.1", "172.20.0.9", "100.70.1.1", "fd12::5", "2001:db8::5"}},
        {"Windows: Hyper-V's and VirtualBox's switches by their description, a VPN by its type",
         {up("vEthernet (WSL)", "172.24.0.1", AdapterKind::hardware, "Hyper-V Virtual Ethernet Adapter"),
          up("Ethernet 2", "192.168.56.1", AdapterKind::hardware, "VirtualBox Host-Only Ethernet Adapter"),
          up("Office", "10.6.0.2", AdapterKind::tunnel, "Contoso Link"),
          up("Wi-Fi", "192.168.1.20", AdapterKind::hardware, "Intel(R) Wi-Fi 6 AX201 160MHz")},
         "",
         {"192.168.1.20", "172.24.0.1", "192.168.56.1", "10.6.0.2"}},
    };
    // The case's description goes into the failure message, since all cases share this one
    // expectation.
    for (const Case& c : cases) EXPECT_EQ(addresses_of(rank_lan_addresses(c.found, c.route)), c.ranked) << c.what;
}

TEST(RankLanAddresses, KeepsTheInterfaceAndMarksVirtualAdapters) {
    const auto ranked = rank_lan_addresses(
        {up("docker0", "172.17.0.1", AdapterKind::virtual_adapter), up("wlan0", "192.168.1.20"),
         up("br0", "10.0.0.2", AdapterKind::virtual_adapter)},
        "");
    // Stops the test on a wrong count, because the lines below index three entries.
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].interface_name, "wlan0");
    EXPECT_FALSE(ranked[0].virtual_adapter);
    EXPECT_EQ(ranked[1].interface_name, "br0");
    EXPECT_FALSE(ranked[1].virtual_adapter);  // a bridge may well be the LAN: not marked
    EXPECT_EQ(ranked[2].interface_name, "docker0");
    EXPECT_TRUE(ranked[2].virtual_adapter);
}

TEST(NamesVirtualAdapter, KnowsContainerVmAndVpnNamesAndDescriptions) {
    // Names are matched without regard to case, as Docker0 shows, and by more than their first
    // letters: br-8d1e0c9f2a44 is virtual while br0 is not. A neutral name such as "Ethernet 3" is
    // given away by its description alone.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"docker0", "", true},       {"br-8d1e0c9f2a44", "", true}, {"veth3f2a1b", "", true},
        {"virbr0", "", true},        {"tun0", "", true},            {"tap1", "", true},
        {"wg0", "", true},           {"vboxnet0", "", true},        {"vmnet8", "", true},
        {"ztabcd1234", "", true},    {"tailscale0", "", true},      {"Docker0", "", true},
        {"eth0", "", false},         {"wlan0", "", false},          {"enp3s0", "", false},
        {"br0", "", false},          {"bond0", "", false},          {"wlp2s0", "", false},
        {"Ethernet", "Realtek PCIe GbE Family Controller", false},
        {"Wi-Fi", "Intel(R) Wi-Fi 6 AX201 160MHz", false},
        {"vEthernet (Default Switch)", "Hyper-V Virtual Ethernet Adapter", true},
        {"Ethernet 3", "VMware Virtual Ethernet Adapter for VMnet8", true},
        {"Ethernet 4", "TAP-Windows Adapter V9", true},
        {"Tailscale", "Tailscale Tunnel", true},
        {"ZeroTier One [8056c2e21c000001]", "ZeroTier Virtual Port", true},
        {"Local Area Connection", "Cisco AnyConnect Secure Mobility Client Virtual Miniport Adapter", true},
    };
    for (const auto& [name, description, expected] : cases)
        EXPECT_EQ(names_virtual_adapter(name, description), expected) << name << " / " << description;
}

// Without brackets the colons of an IPv6 address could not be told from the one before a port;
// IPv4 addresses and host names pass unchanged.
TEST(UrlHost, PutsIpv6InBrackets) {
    EXPECT_EQ(url_host("192.168.1.20"), "192.168.1.20");
    EXPECT_EQ(url_host("fd12::5"), "[fd12::5]");
    EXPECT_EQ(url_host("laptop.local"), "laptop.local");
}

}  // namespace
}  // namespace razorezi
