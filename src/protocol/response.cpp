#include "protocol/response.hpp"

#include <array>
#include <boost/beast/http/status.hpp>
#include <ctime>
#include <stdexcept>

#include "about/identity.hpp"
#include "platform/clock.hpp"
#include "text/json_writer.hpp"

namespace razorezi {

namespace http = boost::beast::http;

namespace {

std::string html_escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

const std::string* Response::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) return &value;
    }
    return nullptr;
}

Response json_text_reply(std::string text, unsigned status) {
    Response response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json"}, {"Content-Length", std::to_string(text.size())}};
    response.body = std::move(text);
    return response;
}

Response json_reply(const boost::json::value& data, unsigned status) { return json_text_reply(write_json(data), status); }

Response error_json(unsigned status, std::string_view msg) {
    return json_reply(boost::json::object{{"error", msg}}, status);
}

Response bytes_reply(std::string data, std::string_view mime, unsigned status) {
    Response response;
    response.status = status;
    response.headers = {{"Content-Type", std::string(mime)},
                        {"Content-Length", std::to_string(data.size())},
                        {"Cache-Control", "no-store"}};
    response.body = std::move(data);
    return response;
}

Response server_error(unsigned status, std::string_view reason) {
    const std::string phrase(reason.empty() ? reason_phrase(status) : reason);
    std::string body = "<!DOCTYPE HTML>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Error response</title>\n</head>\n<body>\n<h1>Error response</h1>\n"
                       "<p>Error code: " + std::to_string(status) + "</p>\n<p>Message: " +
                       html_escape(phrase) + ".</p>\n</body>\n</html>\n";
    Response response;
    response.status = status;
    response.reason = phrase;
    response.headers = {{"Connection", "close"},
                        {"Content-Type", "text/html;charset=utf-8"},
                        {"Content-Length", std::to_string(body.size())}};
    response.body = std::move(body);
    return response;
}

std::string_view reason_phrase(unsigned status) {
    const auto phrase = http::obsolete_reason(static_cast<http::status>(status));
    if (phrase == "<unknown-status>") return "Unknown";
    return {phrase.data(), phrase.size()};
}

std::string http_date() { return http_date_of(std::time(nullptr)); }

std::string http_date_of(std::time_t time) {
    static constexpr std::array<const char*, 7> days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    platform::utc_time(time, utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string serialize_head(const Response& response) {
    std::string head = "HTTP/1.0 " + std::to_string(response.status) + " ";
    head += response.reason.empty() ? reason_phrase(response.status) : response.reason;
    head += "\r\nServer: Razorezi/";
    head += VERSION;
    head += "\r\nDate: " + http_date() + "\r\n";
    // A browser never guesses another type than the one given: an uploaded
    // file served as text/plain never runs as a page or a script.
    head += "X-Content-Type-Options: nosniff\r\n";
    for (const auto& [name, value] : response.headers) {
        if (has_line_break(name) || has_line_break(value)) throw std::invalid_argument("line break in header " + name);
        head += name + ": " + value + "\r\n";
    }
    head += "\r\n";
    return head;
}

}  // namespace razorezi
