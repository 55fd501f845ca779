#include "endpoints/endpoints.hpp"
#include "endpoints/request_parts.hpp"
#include "share/listing.hpp"

namespace razorezi {

Response serve_listing(const Request& request, const EndpointServices& services) {
    const std::string path = first_value(query_of(request), "path").value_or("");
    // The headers of json_reply; the text comes ready-made from the listing.
    return json_text_reply(list_files_json(*services.share, path));
}

}  // namespace razorezi
