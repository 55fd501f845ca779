/*
 * Lists the machine's unicast addresses with their adapters' names, kinds and states, and reads
 * its DNS host name. interface_list fetches one table from the system and walks its linked
 * records, and interface_addresses keeps just the address texts from that list. Failures give
 * empty results, not errors.
 */
#include "platform/network_names.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <vector>

namespace razorezi::platform {

namespace {

// GetAdaptersAddresses asks for a buffer this large first (Microsoft's advice:
// 15 KB avoids a second call on most machines).
constexpr ULONG FIRST_BUFFER = 15 * 1024;
// The table can grow between two calls when an adapter appears, so a second size may be too small
// as well.
constexpr int ATTEMPTS = 3;

std::string address_text(const SOCKET_ADDRESS& address) {
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* raw = address.lpSockaddr;
    // An empty text means "no usable address", and interface_list skips such entries.
    if (raw == nullptr) return "";
    if (raw->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(raw);
        if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) == nullptr) return "";
    } else if (raw->sa_family == AF_INET6) {
        // Only the address bytes are printed, so the scope id of a link-local IPv6 address is not
        // part of the text.
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(raw);
        if (::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text) == nullptr) return "";
    } else {
        return "";
    }
    return text;
}

std::string utf8_of(const std::wstring& text) {
    if (text.empty()) return "";
    // The first call measures and the second fills. With an explicit length no terminator is
    // counted, so the result has exactly `size` bytes.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                              nullptr);
    return out;
}

// The adapters and their addresses as GetAdaptersAddresses fills them in;
// empty when they cannot be read.
std::vector<unsigned char> adapter_table() {
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = FIRST_BUFFER;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < ATTEMPTS && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        // When the buffer is too small the call writes the size it needs into `size`, and the next
        // round uses it.
        buffer.resize(size);
        result = ::GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    // A failed call may leave a part-filled buffer, so callers get an empty one.
    if (result != NO_ERROR) buffer.clear();
    return buffer;
}

// VPNs show as tunnels or dial-up links; WireGuard and similar drivers as
// the "proprietary virtual" type; Hyper-V, VirtualBox and VMware switches
// as Ethernet, told apart by their description only.
AdapterKind kind_of(const IP_ADAPTER_ADDRESSES& adapter) {
    // The type alone decides, so a virtual switch that reports Ethernet counts as hardware here;
    // its description travels along in the list for telling it apart.
    switch (adapter.IfType) {
        case IF_TYPE_TUNNEL:
        case IF_TYPE_PPP: return AdapterKind::tunnel;
        case IF_TYPE_PROP_VIRTUAL: return AdapterKind::virtual_adapter;
        case IF_TYPE_ETHERNET_CSMACD:
        case IF_TYPE_IEEE80211: return AdapterKind::hardware;
        default: return AdapterKind::unknown;
    }
}

// Adapter texts may be null, and building a std::wstring from null is undefined.
std::string text_of(const wchar_t* text) { return text == nullptr ? "" : utf8_of(text); }

}  // namespace

std::vector<InterfaceAddress> interface_list() {
    // The records point at each other inside this buffer, so it must outlive the walk below.
    const std::vector<unsigned char> table = adapter_table();
    if (table.empty()) return {};
    std::vector<InterfaceAddress> list;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(table.data()); adapter != nullptr;
         adapter = adapter->Next) {
        const bool loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        const bool up = adapter->OperStatus == IfOperStatusUp;
        // An adapter with three addresses gives three entries, one without any gives none.
        // Loopback and inactive adapters are included and flagged, for the caller to filter.
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
            std::string text = address_text(unicast->Address);
            if (text.empty()) continue;
            list.push_back({text_of(adapter->FriendlyName), std::move(text), text_of(adapter->Description),
                            kind_of(*adapter), up, loopback});
        }
    }
    return list;
}

// Carries no flags, so loopback addresses and those of inactive adapters can't be told apart in
// this list.
std::vector<std::string> interface_addresses() {
    std::vector<std::string> addresses;
    for (auto& entry : interface_list()) addresses.push_back(std::move(entry.address));
    return addresses;
}

std::string computer_name() {
    DWORD size = 0;
    ::GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
    // The first call is meant to fail: it only reports the size needed, including the terminator.
    if (size == 0) return "";
    std::wstring name(size, L'\0');
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) return "";
    // After success `size` leaves out the terminator, so this drops the trailing null: "host" asks
    // for 5 characters and ends up with 4.
    name.resize(size);
    return utf8_of(name);
}

}  // namespace razorezi::platform
