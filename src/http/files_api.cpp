#include "http/razorezi_handler.hpp"
#include "store/listing.hpp"

namespace razorezi {

void RazoreziHandler::_api_files() {
    const std::string path = first_value(query_fields(), "path").value_or("");
    send_json(boost::json::object{{"files", list_files(path)}});
}

}  // namespace razorezi
