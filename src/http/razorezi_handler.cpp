#include "http/razorezi_handler.hpp"

#include <boost/json/object.hpp>

#include "app/identity.hpp"

namespace razorezi {

RazoreziHandler::RazoreziHandler(const Request& request, const Share& share)
    : request_(request), share_(share), target_(split_target(request.target)) {}

Response RazoreziHandler::send_json(const boost::json::value& data, unsigned status) {
    Response response = json_reply(data, status);
    response.headers.emplace_back("Access-Control-Allow-Origin", "*");
    return response;
}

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

Response RazoreziHandler::do_OPTIONS() {
    Response response;
    response.headers = {{"Access-Control-Allow-Origin", "*"},
                        {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                        {"Access-Control-Allow-Headers", "Content-Type"}};
    return response;
}

Response RazoreziHandler::_serve_meta() {
    boost::json::object record;
    for (const auto& [key, value] : get_web_meta()) record[key] = value;
    return send_json(record);
}

}  // namespace razorezi
