#include "http/razorezi_handler.hpp"

#include <boost/json/object.hpp>

#include "about/identity.hpp"

namespace razorezi {

RazoreziHandler::RazoreziHandler(const Request& request, const EndpointServices& services)
    : request_(request), services_(services), share_(*services.share), target_(split_target(request.target)) {}

Response RazoreziHandler::send_json(const boost::json::value& data, unsigned status) { return json_reply(data, status); }

Response RazoreziHandler::send_bytes(std::string data, std::string_view mime, unsigned status) {
    return bytes_reply(std::move(data), mime, status);
}

Response RazoreziHandler::send_error_json(unsigned status, std::string_view msg) {
    return send_json(boost::json::object{{"error", msg}}, status);
}

Response RazoreziHandler::send_fs_error(ShareUse use, const FsError& error) {
    const auto reply = reply_for(use, error);
    return send_error_json(reply ? reply->status : 500, reply ? reply->message : describe(error));
}

// Says which methods the server takes, and invites no other web site: a
// browser's pre-flight request from another origin finds no
// Access-Control-Allow-* header here and so sends nothing after it.
Response RazoreziHandler::do_OPTIONS() {
    Response response;
    response.headers = {{"Allow", "GET, POST, OPTIONS"}};
    return response;
}

Response RazoreziHandler::_serve_meta() {
    boost::json::object record;
    for (const auto& [key, value] : services_.site.meta) record[key] = value;
    return send_json(record);
}

}  // namespace razorezi
