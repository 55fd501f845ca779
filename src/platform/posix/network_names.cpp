#include "platform/network_names.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace razorezi::platform {

namespace {

// Large enough for any IPv6 address in text.
constexpr std::size_t ADDRESS_TEXT = INET6_ADDRSTRLEN;
// Where Linux describes each interface of the network namespace that mounted it.
constexpr const char* SYSFS_NET = "/sys/class/net";

std::string address_text(const sockaddr* address) {
    char text[ADDRESS_TEXT] = {};
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) == nullptr) return "";
    } else if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text) == nullptr) return "";
    } else {
        return "";
    }
    return text;
}

// sysfs shows the interfaces of the namespace it was mounted in, which need
// not be this process's: its entry counts only when its index is this
// interface's. A hardware adapter has a device behind it; a bridge, a veth
// or a dummy has none.
AdapterKind sysfs_kind(const std::string& name) {
    const std::filesystem::path entry = std::filesystem::path(SYSFS_NET) / name;
    std::ifstream index_file(entry / "ifindex");
    unsigned index = 0;
    if (!(index_file >> index) || index != ::if_nametoindex(name.c_str())) return AdapterKind::unknown;
    std::error_code ec;
    return std::filesystem::exists(entry / "device", ec) ? AdapterKind::hardware : AdapterKind::virtual_adapter;
}

AdapterKind kind_of(const ifaddrs& entry, std::map<std::string, AdapterKind>& known) {
    if ((entry.ifa_flags & IFF_POINTOPOINT) != 0) return AdapterKind::tunnel;
    const std::string name = entry.ifa_name;
    auto found = known.find(name);
    if (found == known.end()) found = known.emplace(name, sysfs_kind(name)).first;
    return found->second;
}

// Calls visit(entry, address text) for every address of every interface.
template <typename Visit>
void each_address(Visit visit) {
    ifaddrs* first = nullptr;
    if (::getifaddrs(&first) != 0) return;
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(first, ::freeifaddrs);
    for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr) continue;
        if (std::string text = address_text(entry->ifa_addr); !text.empty()) visit(*entry, std::move(text));
    }
}

}  // namespace

std::vector<InterfaceAddress> interface_list() {
    std::map<std::string, AdapterKind> kinds;
    std::vector<InterfaceAddress> list;
    each_address([&](const ifaddrs& entry, std::string text) {
        const bool loopback = (entry.ifa_flags & IFF_LOOPBACK) != 0;
        const bool up = (entry.ifa_flags & IFF_UP) != 0 && (entry.ifa_flags & IFF_RUNNING) != 0;
        const AdapterKind kind = loopback ? AdapterKind::unknown : kind_of(entry, kinds);
        list.push_back({entry.ifa_name, std::move(text), "", kind, up, loopback});
    });
    return list;
}

std::vector<std::string> interface_addresses() {
    std::vector<std::string> addresses;
    each_address([&](const ifaddrs&, std::string text) { addresses.push_back(std::move(text)); });
    return addresses;
}

std::string computer_name() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

}  // namespace razorezi::platform
