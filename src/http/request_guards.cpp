#include "http/razorezi_handler.hpp"

#include <array>
#include <cstdint>
#include <iostream>
#include <string>

#include <boost/json/object.hpp>

#include "app/config.hpp"
#include "http/cross_site.hpp"
#include "http/json_writer.hpp"
#include "http/pin_check.hpp"
#include "http/pin_throttle.hpp"

namespace razorezi {

namespace {

// Body bytes read and dropped after a refusal, so that a browser reads the
// reply rather than a reset connection; a longer body is cut off.
constexpr std::uint64_t DISCARD_LIMIT = 1024 * 1024;

// The client's address without its port: "ip:port" → "ip".
std::string client_address(const Exchange& ex) {
    std::string peer = ex.peer();
    const auto colon = peer.rfind(':');
    if (colon != std::string::npos) peer.resize(colon);
    return peer;
}

void discard_body(Exchange& ex) {
    std::array<char, 64 * 1024> scratch;
    std::uint64_t dropped = 0;
    while (dropped < DISCARD_LIMIT) {
        const std::size_t got = ex.read_body_some(scratch.data(), scratch.size());
        if (got == 0) return;
        dropped += got;
    }
}

void send_throttled(Exchange& ex, std::chrono::seconds retry_after) {
    const std::string seconds = std::to_string(retry_after.count());
    const std::string body =
        write_json(boost::json::object{{"error", "Too many wrong PINs, try again in " + seconds + " s"}});
    ex.write_head(429, {{"Content-Type", "application/json"},
                        {"Content-Length", std::to_string(body.size())},
                        {"Retry-After", seconds}});
    ex.write(body);
}

}  // namespace

bool RazoreziHandler::_pin_passes(std::string_view pin) {
    const PinVerdict verdict =
        pin_throttle_.test(client_address(ex_), [&] { return pin_matches(pin, CONFIG.pin); });
    for (const auto& line : verdict.notices) std::cout << line + "\n" << std::flush;
    switch (verdict.kind) {
        case PinVerdict::Kind::right:
            return true;
        case PinVerdict::Kind::wrong:
            send_error_json(403, "Wrong PIN");
            return false;
        case PinVerdict::Kind::throttled:
            send_throttled(ex_, verdict.retry_after);
            return false;
    }
    return false;
}

bool RazoreziHandler::_same_site_only() {
    const RequestSite site{ex_.header("Origin"), ex_.header("Sec-Fetch-Site"), ex_.header("Host")};
    if (!is_cross_site(site)) return true;
    send_error_json(403, "Requests from other web sites are refused");
    discard_body(ex_);
    return false;
}

}  // namespace razorezi
