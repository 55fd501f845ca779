#pragma once

#include <string>
#include <string_view>

namespace razorezi {

// A service as DNS-SD announces it: type "_http._tcp", instance "Razorezi
// on laptop", the port it listens on.
struct ServiceRecord {
    std::string type;
    std::string instance;
    int port = 0;
};

// What announcing came to: the name the system's responder answers to on
// the network ("laptop.local"), or why nothing was announced.
struct AnnounceResult {
    std::string host_name;  // empty when nothing was announced
    std::string failure;    // why, then ("no multicast DNS service")

    bool announced() const { return !host_name.empty(); }
};

// Announces services through the system's multicast DNS responder (Avahi
// on Linux, DNS-SD on Windows); never a responder of its own.
class ServiceRegistrar {
public:
    virtual ~ServiceRegistrar() = default;

    // Announces `service` until withdraw(); one service at a time.
    virtual AnnounceResult announce(const ServiceRecord& service) = 0;
    // Withdraws the service announced; nothing when none is.
    virtual void withdraw() = 0;
};

}  // namespace razorezi
