#pragma once

#include <boost/json/value.hpp>
#include <string>
#include <string_view>

#include "http/exchange.hpp"
#include "http/query.hpp"

namespace razorezi {

class PinThrottle;

// Serves one request of one connection: routes it by method and path to an
// endpoint. Endpoint families live in files of their own (download.cpp,
// upload.cpp, delete.cpp, bulk_zip.cpp, page.cpp, files_api.cpp).
class RazoreziHandler {
public:
    // `pin_throttle` is shared by every connection of one server.
    RazoreziHandler(Exchange& exchange, PinThrottle& pin_throttle) : ex_(exchange), pin_throttle_(pin_throttle) {}

    // Reads the request head and dispatches it; the entry point per connection.
    void handle();

    void log_message() {}

    void send_json(const boost::json::value& data, unsigned status = 200);
    void send_bytes(std::string_view data, std::string_view mime, unsigned status = 200);
    void send_error_json(unsigned status, std::string_view msg);

    void do_GET();
    void do_POST();
    void do_OPTIONS();

    void _serve_index();
    void _api_files();
    void _serve_qr();
    void _serve_manifest();
    void _serve_logo();
    void _serve_favicon();
    void _serve_sw();
    void _serve_meta();
    void _serve_download(std::string_view rest);
    void _serve_thumb(std::string_view rest);
    void _serve_bulk_download();
    void _handle_upload();
    void _handle_delete();
    void _handle_bulk_delete();

    // Guards (request_guards.cpp). Each returns false once its refusal has gone out.
    bool _pin_passes(std::string_view pin);
    bool _same_site_only();

    Exchange& exchange() { return ex_; }
    // The decoded query fields of the request target.
    QueryFields query_fields() const { return parse_query(target_.query); }

private:
    Exchange& ex_;
    PinThrottle& pin_throttle_;
    TargetParts target_;
};

// Serves one connection with RazoreziHandler; what HttpServer runs per thread.
void serve_connection(Exchange& exchange, PinThrottle& pin_throttle);

}  // namespace razorezi
