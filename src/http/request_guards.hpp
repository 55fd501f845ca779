#pragma once

#include <optional>
#include <string_view>

#include "endpoints/endpoint_services.hpp"
#include "protocol/request.hpp"
#include "protocol/response.hpp"

namespace razorezi {

// The reply that refuses a request whose Host is not one of this server's
// names (421), or nullopt. A request without Host (HTTP/1.0 tools) passes:
// every browser sends one.
std::optional<Response> misdirected_refusal(const Request& request, const EndpointServices& services);

// The reply that refuses a request another web site sent, or nullopt.
std::optional<Response> cross_site_refusal(const Request& request);

}  // namespace razorezi
