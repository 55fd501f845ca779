/*
 * Decides whether a Host value names this machine. host_part() reduces the value to a bare
 * lower-case host, which is then compared either as an address or as a name. Addresses are
 * compared in canonical text, against a list that is read again once it reaches ADDRESSES_KEPT in
 * age. The mutex guards that list and the added names.
 */
#include "net/server_names.hpp"
#include "text/ascii_case.hpp"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <utility>

namespace razorezi {

namespace {

constexpr std::string_view LOCAL_SUFFIX = ".local";

// The host part of a Host value: brackets of an IPv6 literal and the port
// taken off, a trailing dot dropped, lower case.
std::string host_part(std::string_view host) {
    // "[fe80::1]:8080" gives "fe80::1". A missing closing bracket gives "", which answers_to()
    // refuses.
    if (host.starts_with('[')) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return "";
        return ascii_lower(host.substr(1, close - 1));
    }
    // The port goes before the dot, so "Laptop.local.:8080" ends as "laptop.local". An IPv6
    // literal must come in brackets, or its last group would be cut off as a port.
    if (const auto colon = host.rfind(':'); colon != std::string_view::npos) host = host.substr(0, colon);
    if (host.ends_with('.')) host.remove_suffix(1);
    return ascii_lower(host);
}

// The canonical text of an address literal, or "" for a name.
std::string canonical_address(const std::string& text) {
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(text, ec);
    if (ec) return "";
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

bool is_loopback(const std::string& canonical) {
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(canonical, ec);
    return !ec && address.is_loopback();
}

}  // namespace

ServerNames::ServerNames(std::string computer_name, AddressSource addresses, std::function<Clock::time_point()> now)
    : computer_name_(ascii_lower(computer_name)), addresses_(std::move(addresses)), now_(std::move(now)) {}

bool ServerNames::answers_to(std::string_view host) const {
    const std::string name = host_part(host);
    if (name.empty()) return false;
    // An address literal is settled here and is not tried as a name.
    if (const std::string address = canonical_address(name); !address.empty())
        return is_loopback(address) || is_own_address(address);
    if (name == "localhost") return true;
    if (is_added_name(name)) return true;
    // With an empty computer name, the last comparison would accept the host ".local".
    if (computer_name_.empty()) return false;
    return name == computer_name_ || name == computer_name_ + std::string(LOCAL_SUFFIX);
}

void ServerNames::add_name(std::string_view name) {
    std::string added = host_part(name);
    if (added.empty()) return;
    std::lock_guard lock(mutex_);
    if (std::find(added_names_.begin(), added_names_.end(), added) == added_names_.end())
        added_names_.push_back(std::move(added));
}

bool ServerNames::is_added_name(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return std::find(added_names_.begin(), added_names_.end(), name) != added_names_.end();
}

bool ServerNames::is_own_address(const std::string& address) const {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    // read_ forces the first reading whatever the clock says. The mutex stays locked while
    // addresses_() runs, so other callers wait for the fresh list, and the source must not call
    // back into this object.
    if (!read_ || now - read_at_ >= ADDRESSES_KEPT) {
        known_.clear();
        for (const auto& text : addresses_()) {
            // Text that does not parse as an address is left out.
            if (std::string canonical = canonical_address(text); !canonical.empty()) known_.push_back(std::move(canonical));
        }
        read_at_ = now;
        read_ = true;
    }
    return std::find(known_.begin(), known_.end(), address) != known_.end();
}

}  // namespace razorezi
