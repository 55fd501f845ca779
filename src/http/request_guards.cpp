/*
 * Turns away requests by their headers: each guard gives nullopt to let one pass, or a ready JSON
 * error reply.
 */
#include "http/request_guards.hpp"

#include "net/cross_site.hpp"
#include "net/server_names.hpp"

namespace razorezi {

std::optional<Response> misdirected_refusal(const Request& request, const EndpointServices& services) {
    const auto host = request.header("Host");
    // The null test must come first, since the name lookup dereferences host.
    if (!host || services.names.answers_to(*host)) return std::nullopt;
    return error_json(421, "This server does not answer to that host name");
}

std::optional<Response> cross_site_refusal(const Request& request) {
    // Host carries no scheme, while Origin does, so over_tls goes along to tell it.
    const RequestSite site{request.header("Origin"), request.header("Sec-Fetch-Site"), request.header("Host"),
                            request.over_tls};
    if (!is_cross_site(site)) return std::nullopt;
    return error_json(403, "Requests from other web sites are refused");
}

}  // namespace razorezi
