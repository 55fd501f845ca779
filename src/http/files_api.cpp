#include "http/razorezi_handler.hpp"
#include "share/listing.hpp"

namespace razorezi {

Response RazoreziHandler::_api_files() {
    const std::string path = first_value(query_fields(), "path").value_or("");
    // The headers of send_json; the text comes ready-made from the listing.
    return json_text_reply(list_files_json(share_, path));
}

}  // namespace razorezi
