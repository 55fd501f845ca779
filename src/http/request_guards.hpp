#pragma once

#include <optional>
#include <string_view>

#include "http/endpoint_services.hpp"
#include "http/request.hpp"
#include "http/response.hpp"

namespace razorezi {

// The reply that refuses a PIN, or nullopt when it is the run's PIN. Wrong
// PINs are throttled per client address and server-wide (pin_throttle.hpp);
// a PIN sent while its address waits is not looked at.
std::optional<Response> pin_refusal(const Request& request, const EndpointServices& services, std::string_view pin);

// The reply that refuses a request whose Host is not one of this server's
// names (421), or nullopt. A request without Host (HTTP/1.0 tools) passes:
// every browser sends one.
std::optional<Response> misdirected_refusal(const Request& request, const EndpointServices& services);

// The reply that refuses a request another web site sent, or nullopt.
std::optional<Response> cross_site_refusal(const Request& request);

// Seconds a client is asked to wait when the server is at one of its limits.
inline constexpr int BUSY_RETRY_AFTER_SECONDS = 5;

// 503 with Retry-After: the server's memory budgets are spent for now.
Response busy_refusal();

// 503 with Retry-After: this client address holds all the connections it may.
Response crowded_refusal();

}  // namespace razorezi
