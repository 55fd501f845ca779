#pragma once

#include <memory>

#include "platform/service_registrar.hpp"

namespace razorezi::platform {

// The system's multicast DNS service: Avahi's client library on Linux,
// loaded at run time (the program runs without it, or without its daemon),
// the DNS-SD functions of dnsapi.dll on Windows 10 1809 and later. Where
// there is none, announce() says so and announces nothing.
std::unique_ptr<ServiceRegistrar> system_registrar();

}  // namespace razorezi::platform
