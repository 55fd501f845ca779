#pragma once

#include "protocol/response.hpp"

namespace razorezi {

// Seconds a client is asked to wait when the server is at one of its limits.
inline constexpr int BUSY_RETRY_AFTER_SECONDS = 5;

// 503 with Retry-After: the server's memory budgets are spent for now.
Response busy_refusal();

// 503 with Retry-After: this client address holds all the connections it may.
Response crowded_refusal();

}  // namespace razorezi
