#include "protocol/busy_replies.hpp"

#include <string>
#include <utility>

namespace razorezi {

namespace {

Response with_retry_after(Response response) {
    response.headers.emplace_back("Retry-After", std::to_string(BUSY_RETRY_AFTER_SECONDS));
    return response;
}

}  // namespace

Response busy_refusal() { return with_retry_after(error_json(503, "Server busy, try again shortly")); }

Response crowded_refusal() {
    return with_retry_after(error_json(503, "Too many connections from this address"));
}

}  // namespace razorezi
