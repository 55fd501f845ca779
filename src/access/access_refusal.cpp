/*
 * Turns the policy's answer for a mode and a route use into a reply: nothing when the request may
 * go on, otherwise a JSON error. The session is looked up only where the policy asks for one, so
 * other routes cost no cookie parsing and no session lock.
 */
#include "access/access_refusal.hpp"

#include <string>

#include <boost/json/object.hpp>

#include "access/session_cookie.hpp"

namespace razorezi {

namespace {

Response refusal(unsigned status, std::string_view message, AccessMode mode) {
    return json_reply(boost::json::object{{"error", message}, {"access", access_mode_name(mode)}}, status);
}

}  // namespace

std::optional<Response> access_refusal(AccessMode mode, RouteUse use, const Request& request,
                                       const Sessions& sessions) {
    switch (permission(mode, use)) {
        case Permission::allowed:
            return std::nullopt;
        case Permission::needs_session:
            if (has_session(request, sessions)) return std::nullopt;
            return refusal(401, "Enter the PIN to open this share", mode);
        case Permission::refused:
            break;
    }
    return refusal(403, "Not allowed: this share is in " + std::string(access_mode_name(mode)) + " mode", mode);
}

}  // namespace razorezi
