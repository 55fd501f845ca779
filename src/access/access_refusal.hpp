#pragma once

#include <optional>

#include "access/access_policy.hpp"
#include "access/sessions.hpp"
#include "protocol/request.hpp"
#include "protocol/response.hpp"

namespace razorezi {

// The reply that refuses a request the share's mode does not allow for a
// route of this use, or nullopt: 403 naming the mode, or 401 asking for
// the PIN where a session is needed and the request holds none. Both are
// JSON: {"error": ..., "access": "<mode>"}.
std::optional<Response> access_refusal(AccessMode mode, RouteUse use, const Request& request,
                                       const Sessions& sessions);

}  // namespace razorezi
