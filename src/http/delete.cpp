#include "http/razorezi_handler.hpp"

namespace razorezi {

// Not built yet: answers like a path outside the route tables.
void RazoreziHandler::_handle_delete() { send_error_json(404, "Not found"); }
void RazoreziHandler::_handle_bulk_delete() { send_error_json(404, "Not found"); }

}  // namespace razorezi
