#pragma once

#include <string>
#include <string_view>

#include "access/sessions.hpp"
#include "protocol/request.hpp"

namespace razorezi {

// Whether the request carries the cookie of a session of this run.
bool has_session(const Request& request, const Sessions& sessions);

// Whether a Cookie header (absent: empty) carries a session of this run.
bool cookie_holds_session(std::string_view cookie_header, const Sessions& sessions);

// The Set-Cookie value that hands a visitor its session: readable by no
// script, sent by no other site, over HTTPS only when it came that way,
// gone when the browser closes or the session expires.
std::string session_cookie(std::string_view token, bool secure);

}  // namespace razorezi
