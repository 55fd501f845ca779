#include <boost/json/object.hpp>

#include "endpoints/endpoints.hpp"

namespace razorezi {

Response serve_meta(const Request&, const EndpointServices& services) {
    boost::json::object record;
    for (const auto& [key, value] : services.site.shown->now()->meta) record[key] = value;
    record["access"] = access_mode_name(services.site.access);
    return json_reply(record);
}

// Says which methods the server takes, and invites no other web site: a
// browser's pre-flight request from another origin finds no
// Access-Control-Allow-* header here and so sends nothing after it.
Response serve_options(const Request&, const EndpointServices&) {
    Response response;
    response.headers = {{"Allow", "GET, POST, OPTIONS"}};
    return response;
}

}  // namespace razorezi
