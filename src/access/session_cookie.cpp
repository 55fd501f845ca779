/*
 * Carries a session token out in a Set-Cookie value and back in from the Cookie header, where
 * Sessions decides whether it still counts. A missing header, a missing cookie and an unknown
 * token all read as no session.
 */
#include "access/session_cookie.hpp"

#include <chrono>

#include "text/cookie_header.hpp"

namespace razorezi {

bool cookie_holds_session(std::string_view cookie_header, const Sessions& sessions) {
    const auto token = cookie_value(cookie_header, SESSION_COOKIE);
    return token && sessions.holds(*token);
}

bool has_session(const Request& request, const Sessions& sessions) {
    const auto header = request.header("Cookie");
    return header && cookie_holds_session(*header, sessions);
}

std::string session_cookie(std::string_view token, bool secure) {
    // 12 hours become Max-Age=43200, the same lifetime Sessions::open gives the token.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(SESSION_LIFETIME).count();
    std::string cookie = std::string(SESSION_COOKIE) + "=" + std::string(token) +
                         "; Path=/; Max-Age=" + std::to_string(seconds) + "; HttpOnly; SameSite=Strict";
    if (secure) cookie += "; Secure";
    return cookie;
}

}  // namespace razorezi
