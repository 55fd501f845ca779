#include "http/clear_text_redirect.hpp"

#include <string>

#include "http/routes.hpp"
#include "protocol/query.hpp"

namespace razorezi {

namespace {

// The host and port a request named (already known to name this server),
// or those of the address shown when it named none.
std::string authority_of(const Request& request, const EndpointServices& services) {
    if (const auto host = request.header("Host"); host && !host->empty()) return std::string(*host);
    const std::string shown = services.site.shown->now()->lan_url;
    const auto start = shown.find("://");
    return start == std::string::npos ? shown : shown.substr(start + 3);
}

}  // namespace

std::optional<Response> clear_text_redirect(const Request& request, const EndpointServices& services) {
    if (!services.secure || request.over_tls) return std::nullopt;
    if (is_way_in(request.method, split_target(request.target).path)) return std::nullopt;
    const std::string target = request.target.starts_with('/') ? request.target : "/";
    Response response = error_json(308, "This share is served over https");
    response.headers.emplace_back("Location", "https://" + authority_of(request, services) + target);
    return response;
}

}  // namespace razorezi
