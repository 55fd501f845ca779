#include "http/request_guards.hpp"

#include <iostream>
#include <string>

#include "net/cross_site.hpp"
#include "net/server_names.hpp"
#include "http/pin_check.hpp"
#include "http/pin_throttle.hpp"

namespace razorezi {

namespace {

// The client's address without its port: "ip:port" -> "ip".
std::string client_address(const Request& request) {
    std::string peer = request.peer;
    const auto colon = peer.rfind(':');
    if (colon != std::string::npos) peer.resize(colon);
    return peer;
}

Response throttled(std::chrono::seconds retry_after) {
    const std::string seconds = std::to_string(retry_after.count());
    Response response = error_json(429, "Too many wrong PINs, try again in " + seconds + " s");
    response.headers.emplace_back("Retry-After", seconds);
    return response;
}

}  // namespace

std::optional<Response> pin_refusal(const Request& request, const EndpointServices& services, std::string_view pin) {
    const PinVerdict verdict =
        services.pin_throttle.test(client_address(request), [&] { return pin_matches(pin, services.site.pin); });
    for (const auto& line : verdict.notices) std::cout << line + "\n" << std::flush;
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

std::optional<Response> misdirected_refusal(const Request& request, const EndpointServices& services) {
    const auto host = request.header("Host");
    if (!host || services.names.names_this_server(*host)) return std::nullopt;
    return error_json(421, "This server does not answer to that host name");
}

std::optional<Response> cross_site_refusal(const Request& request) {
    const RequestSite site{request.header("Origin"), request.header("Sec-Fetch-Site"), request.header("Host")};
    if (!is_cross_site(site)) return std::nullopt;
    return error_json(403, "Requests from other web sites are refused");
}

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
