#pragma once

#include <optional>
#include <string_view>

#include "access/pin_throttle.hpp"
#include "protocol/request.hpp"
#include "protocol/response.hpp"

namespace razorezi {

// The reply that refuses a PIN, or nullopt when it is the run's PIN
// (`expected`). Wrong PINs are throttled per client address and server-wide
// (pin_throttle.hpp); a PIN sent while its address waits is not looked at.
std::optional<Response> pin_refusal(const Request& request, PinThrottle& throttle, std::string_view expected,
                                    std::string_view pin);

}  // namespace razorezi
