#include "http/razorezi_handler.hpp"
#include "store/listing.hpp"

namespace razorezi {

void RazoreziHandler::_api_files() {
    const std::string path = first_value(query_fields(), "path").value_or("");
    const std::string body = list_files_json(path);
    // The headers of send_json; the text comes ready-made from the listing.
    ex_.write_head(200, {{"Content-Type", "application/json"},
                         {"Content-Length", std::to_string(body.size())}});
    ex_.write(body);
}

}  // namespace razorezi
