#include "http/razorezi_handler.hpp"

namespace razorezi {

// Not built yet: answers like a path outside the route tables.
void RazoreziHandler::_serve_index() { send_error_json(404, "Not found"); }
void RazoreziHandler::_serve_qr() { send_error_json(404, "Not found"); }
void RazoreziHandler::_serve_manifest() { send_error_json(404, "Not found"); }
void RazoreziHandler::_serve_logo() { send_error_json(404, "Not found"); }
void RazoreziHandler::_serve_favicon() { send_error_json(404, "Not found"); }
void RazoreziHandler::_serve_sw() { send_error_json(404, "Not found"); }
void RazoreziHandler::_serve_thumb(std::string_view) { send_error_json(404, "Not found"); }

}  // namespace razorezi
