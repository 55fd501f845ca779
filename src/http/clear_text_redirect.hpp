#pragma once

#include <optional>

#include "endpoints/endpoint_services.hpp"
#include "protocol/request.hpp"
#include "protocol/response.hpp"

namespace razorezi {

// In secure mode, the reply to a request that came in clear and is not on
// the way in (the trust page, the authority's certificate and profile, the
// logo, the icon): 308 to the same target over https on the same port,
// before anything is read, listed, stored or removed. nullopt otherwise.
std::optional<Response> clear_text_redirect(const Request& request, const EndpointServices& services);

}  // namespace razorezi
