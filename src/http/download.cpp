#include "http/razorezi_handler.hpp"

namespace razorezi {

// Not built yet: answers like a path outside the route tables.
void RazoreziHandler::_serve_download(std::string_view) { send_error_json(404, "Not found"); }

}  // namespace razorezi
