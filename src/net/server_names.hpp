#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace razorezi {

// The names under which this server may be reached: the addresses of the
// machine's interfaces (IPv4 and IPv6), loopback, "localhost", the computer's
// name and its ".local" name. A request whose Host names anything else was
// sent to another name that merely resolves here: a page on a rebinding
// domain, which must not read or change the share.
class ServerNames {
public:
    using Clock = std::chrono::steady_clock;
    using AddressSource = std::function<std::vector<std::string>()>;

    // Interfaces come and go (a laptop joins another network): the
    // addresses are read again when they are this old.
    static constexpr std::chrono::seconds ADDRESSES_KEPT{5};

    ServerNames(std::string computer_name, AddressSource addresses, std::function<Clock::time_point()> now = Clock::now);

    // Whether a Host header value ("192.168.1.20:8080", "[fe80::1]:8080",
    // "Laptop.local", "localhost:8080") names this server. Letter case, a
    // trailing dot and the port do not matter.
    bool answers_to(std::string_view host) const;

    // Answers `name` too ("laptop-2.local"): the name the system's
    // multicast DNS responder announces, where it differs from the computer's.
    void add_name(std::string_view name);

private:
    bool is_own_address(const std::string& address) const;
    bool is_added_name(const std::string& name) const;

    std::string computer_name_;  // lower case
    AddressSource addresses_;
    std::function<Clock::time_point()> now_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> known_;
    mutable Clock::time_point read_at_{};
    mutable bool read_ = false;
    std::vector<std::string> added_names_;  // lower case, guarded by mutex_
};

}  // namespace razorezi
