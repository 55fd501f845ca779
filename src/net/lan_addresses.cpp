#include "net/lan_addresses.hpp"
#include "text/ascii_case.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/ip/address.hpp>
#include <tuple>

namespace razorezi {

namespace {

// Linux interface names that container runtimes, hypervisors and VPNs give
// their adapters (Docker, Podman, LXC/LXD, libvirt, VirtualBox, VMware,
// TUN/TAP, WireGuard, ZeroTier, Tailscale, Kubernetes networks). Matched at
// the start of the name, ignoring case.
constexpr std::array<std::string_view, 17> VIRTUAL_NAME_PREFIXES = {
    "docker", "br-",    "veth",   "virbr",     "tun",  "tap",     "wg",    "vboxnet", "vmnet",
    "zt",     "tailscale", "podman", "cni",   "flannel", "lxcbr", "lxdbr", "vethernet"};
// Words in a Windows adapter's name or description that mark it the same way.
constexpr std::array<std::string_view, 12> VIRTUAL_DESCRIPTION_WORDS = {
    "hyper-v", "virtualbox", "vmware", "tap-windows", "wireguard", "wintun",
    "tailscale", "zerotier", "vpn",  "virtual",     "tunnel",    "vethernet"};

// What ranks an address: network cards first, then other adapters without
// hardware, then those of virtual machines, containers and VPNs.
enum class Tier { hardware = 0, no_hardware = 1, virtual_or_vpn = 2 };

Tier tier_of(const platform::InterfaceAddress& entry) {
    if (entry.kind == platform::AdapterKind::tunnel || names_virtual_adapter(entry.interface_name, entry.description))
        return Tier::virtual_or_vpn;
    if (entry.kind == platform::AdapterKind::virtual_adapter) return Tier::no_hardware;
    return Tier::hardware;
}

// Whether another device on the LAN could ever use this address.
bool usable(const platform::InterfaceAddress& entry, const boost::asio::ip::address& address) {
    if (!entry.up || entry.loopback || address.is_loopback() || address.is_unspecified() || address.is_multicast())
        return false;
    if (address.is_v6()) return !address.to_v6().is_link_local() && !address.to_v6().is_v4_mapped();
    return (address.to_v4().to_uint() & 0xFFFF0000u) != 0xA9FE0000u;  // 169.254.0.0/16, link-local
}

// 10/8, 172.16/12, 192.168/16 and IPv6 unique local addresses (fc00::/7).
bool private_range(const boost::asio::ip::address& address) {
    if (address.is_v6()) return (address.to_v6().to_bytes()[0] & 0xFE) == 0xFC;
    const auto bits = address.to_v4().to_uint();
    return (bits & 0xFF000000u) == 0x0A000000u || (bits & 0xFFF00000u) == 0xAC100000u ||
           (bits & 0xFFFF0000u) == 0xC0A80000u;
}

struct Candidate {
    LanAddress lan;
    std::tuple<Tier, bool, bool, bool> rank;  // tier, not the route's, IPv6, outside the private ranges
};

}  // namespace

bool names_virtual_adapter(std::string_view adapter_name, std::string_view description) {
    const std::string name = ascii_lower(adapter_name);
    for (auto prefix : VIRTUAL_NAME_PREFIXES)
        if (name.starts_with(prefix)) return true;
    const std::string words = name + " " + ascii_lower(description);
    if (description.empty()) return false;  // Linux: the name alone decides
    for (auto word : VIRTUAL_DESCRIPTION_WORDS)
        if (words.find(word) != std::string::npos) return true;
    return false;
}

std::vector<LanAddress> rank_lan_addresses(const std::vector<platform::InterfaceAddress>& found,
                                           std::string_view route_address) {
    std::vector<Candidate> candidates;
    for (const auto& entry : found) {
        boost::system::error_code ec;
        const auto address = boost::asio::ip::make_address(entry.address, ec);
        if (ec || !usable(entry, address)) continue;
        const Tier tier = tier_of(entry);
        candidates.push_back({{entry.interface_name, address.to_string(), tier == Tier::virtual_or_vpn},
                              {tier, address.to_string() != route_address, address.is_v6(), !private_range(address)}});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
    std::vector<LanAddress> ranked;
    for (auto& candidate : candidates) ranked.push_back(std::move(candidate.lan));
    return ranked;
}

std::string url_host(std::string_view address) {
    if (address.find(':') == std::string_view::npos) return std::string(address);
    std::string bracketed;  // built step by step: GCC 12 misreads "[" + string as an overlapping copy
    bracketed.reserve(address.size() + 2);
    bracketed.append(1, '[').append(address).append(1, ']');
    return bracketed;
}

}  // namespace razorezi
