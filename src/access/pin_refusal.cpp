/*
 * Joins the PIN comparison to the throttle and turns the verdict into a reply, logging the
 * throttle's notices first.
 */
#include "access/pin_refusal.hpp"

#include <chrono>
#include <string>

#include "access/pin_check.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace {

// The text and the Retry-After header carry the same number of whole seconds.
Response throttled(std::chrono::seconds retry_after) {
    const std::string seconds = std::to_string(retry_after.count());
    Response response = error_json(429, "Too many wrong PINs, try again in " + seconds + " s");
    response.headers.emplace_back("Retry-After", seconds);
    return response;
}

}  // namespace

std::optional<Response> pin_refusal(const Request& request, PinThrottle& throttle, std::string_view expected,
                                    std::string_view pin) {
    // The comparison is handed over as a callable because the throttle decides whether it runs; it
    // captures by reference, which holds because test() calls it before returning.
    const PinVerdict verdict = throttle.test(request.client, [&] { return pin_matches(pin, expected); });
    for (const auto& line : verdict.notices) log_line(LogStream::running, line);
    switch (verdict.kind) {
        case PinVerdict::Kind::right:
            return std::nullopt;
        case PinVerdict::Kind::wrong:
            return error_json(403, "Wrong PIN");
        case PinVerdict::Kind::throttled:
            return throttled(verdict.retry_after);
    }
    return error_json(403, "Wrong PIN");
}

}  // namespace razorezi
