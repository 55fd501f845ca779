#pragma once

#include <boost/json/value.hpp>
#include <string>
#include <string_view>

#include "http/exchange.hpp"
#include "http/fs_replies.hpp"
#include "http/query.hpp"
#include "store/share.hpp"

namespace razorezi {

// Serves one request of one connection: routes it by method and path to an
// endpoint. Endpoint families live in files of their own (download.cpp,
// upload.cpp, delete.cpp, bulk_zip.cpp, page.cpp, files_api.cpp).
class RazoreziHandler {
public:
    RazoreziHandler(Exchange& exchange, const Share& share) : ex_(exchange), share_(share) {}

    // Reads the request head and dispatches it; the entry point per connection.
    void handle();

    void log_message() {}

    void send_json(const boost::json::value& data, unsigned status = 200);
    void send_bytes(std::string_view data, std::string_view mime, unsigned status = 200);
    void send_error_json(unsigned status, std::string_view msg);
    // The reply for a file-system failure, as `use` answers it.
    void send_fs_error(ShareUse use, const FsError& error);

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

    Exchange& exchange() { return ex_; }
    const Share& share() const { return share_; }
    // The decoded query fields of the request target.
    QueryFields query_fields() const { return parse_query(target_.query); }

private:
    Exchange& ex_;
    const Share& share_;
    TargetParts target_;
};

// Serves one connection with RazoreziHandler over `share`; what HttpServer
// runs per thread.
void serve_connection(Exchange& exchange, const Share& share);

}  // namespace razorezi
