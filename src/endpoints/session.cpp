#include <variant>

#include <boost/json/object.hpp>

#include "access/access_mode.hpp"
#include "access/pin_refusal.hpp"
#include "access/session_cookie.hpp"
#include "access/sessions.hpp"
#include "endpoints/endpoints.hpp"
#include "endpoints/json_request.hpp"

namespace razorezi {

Response serve_session(const Request& request, const EndpointServices& services) {
    auto read = read_json_request(request);
    if (auto* reply = std::get_if<Response>(&read)) return std::move(*reply);
    const std::string pin = member_text(std::get<boost::json::object>(read), "pin");
    if (auto refused = pin_refusal(request, services.pin_throttle, services.site.pin, pin)) return std::move(*refused);
    const auto token = services.sessions->open();
    if (!token) return error_json(500, "No session could be opened");
    Response response = json_reply(boost::json::object{{"access", access_mode_name(services.site.access)}});
    response.headers.emplace_back("Set-Cookie", session_cookie(*token, request.over_tls));
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

}  // namespace razorezi
