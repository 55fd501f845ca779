#pragma once

#include <string>
#include <string_view>

#include "platform/service_registrar.hpp"

namespace razorezi {

// DNS-SD's service type of a web site.
inline constexpr std::string_view SHARE_SERVICE_TYPE = "_http._tcp";

// The instance name of a share on `computer`: "Razorezi on laptop", cut to
// DNS-SD's 63 bytes without splitting a character.
std::string share_instance_name(std::string_view computer);

// The share announced on the network while this object lives (or until
// stop()): the web site's type, "Razorezi on <computer>", its port.
class ShareAnnouncement {
public:
    ShareAnnouncement(ServiceRegistrar& registrar, std::string_view computer, int port);
    ~ShareAnnouncement();
    ShareAnnouncement(const ShareAnnouncement&) = delete;
    ShareAnnouncement& operator=(const ShareAnnouncement&) = delete;

    // Withdraws the announcement; nothing after the first time.
    void stop();

    // What announcing came to (host_name: "laptop.local").
    const AnnounceResult& result() const { return result_; }

private:
    ServiceRegistrar& registrar_;
    AnnounceResult result_;
    bool live_ = false;
};

}  // namespace razorezi
