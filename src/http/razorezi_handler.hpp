#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "http/endpoint_services.hpp"
#include "http/fs_replies.hpp"
#include "http/query.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "share/share.hpp"

namespace razorezi {

// Answers one request: each endpoint takes the parsed request and gives the
// response value that the connection then writes. Endpoint families live in
// files of their own (download.cpp, upload.cpp, delete.cpp, bulk_zip.cpp,
// page.cpp, files_api.cpp); routes.cpp says which one serves what.
class RazoreziHandler {
public:
    RazoreziHandler(const Request& request, const EndpointServices& services);

    static Response send_json(const boost::json::value& data, unsigned status = 200);
    static Response send_bytes(std::string data, std::string_view mime, unsigned status = 200);
    static Response send_error_json(unsigned status, std::string_view msg);
    // The reply for a file-system failure, as `use` answers it.
    static Response send_fs_error(ShareUse use, const FsError& error);

    Response do_OPTIONS();

    Response _serve_index();
    Response _api_files();
    Response _serve_qr();
    Response _serve_manifest();
    Response _serve_logo();
    Response _serve_favicon();
    Response _serve_sw();
    Response _serve_meta();
    Response _serve_download(std::string_view rest);
    Response _serve_thumb(std::string_view rest);
    Response _serve_bulk_download();
    boost::asio::awaitable<Response> _handle_upload(BodyStream& body);
    Response _handle_delete();
    Response _handle_bulk_delete();

    // Guards (request_guards.cpp): the refusal, when there is one.
    std::optional<Response> _pin_refusal(std::string_view pin);
    std::optional<Response> _cross_site_refusal() const;

    const Request& request() const { return request_; }
    const Share& share() const { return share_; }
    const EndpointServices& services() const { return services_; }
    // The decoded query fields of the request target.
    QueryFields query_fields() const { return parse_query(target_.query); }

private:
    const Request& request_;
    const EndpointServices& services_;
    const Share& share_;
    TargetParts target_;
};

}  // namespace razorezi
