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

void add_content_length(Response& response) {
    std::uint64_t length = 0;
    if (const auto* text = response.text()) length = text->size();
    if (const auto* range = response.file()) length = range->count;
    response.headers.emplace_back("Content-Length", std::to_string(length));
}

namespace {

template <typename Body>
Response sized(unsigned status, std::string_view content_type, Body body, HeaderList more) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    response.headers.emplace_back("Content-Type", std::string(content_type));
    add_content_length(response);
    for (auto& header : more) response.headers.push_back(std::move(header));
    return response;
}

}  // namespace

Response sized_reply(unsigned status, std::string_view content_type, std::string body, HeaderList more) {
    return sized(status, content_type, std::move(body), std::move(more));
}

Response sized_reply(unsigned status, std::string_view content_type, FileRange body, HeaderList more) {
    return sized(status, content_type, std::move(body), std::move(more));
}

Response json_text_reply(std::string text, unsigned status) {
    return sized_reply(status, "application/json", std::move(text));
}

Response json_reply(const boost::json::value& data, unsigned status) { return json_text_reply(write_json(data), status); }

Response error_json(unsigned status, std::string_view msg) {
    return json_reply(boost::json::object{{"error", msg}}, status);
}

Response bytes_reply(std::string data, std::string_view mime, unsigned status) {
    return sized_reply(status, mime, std::move(data), {{"Cache-Control", "no-store"}});
}

Response server_error(unsigned status, std::string_view reason) {
    const std::string phrase(reason.empty() ? reason_phrase(status) : reason);
    std::string body = "<!DOCTYPE HTML>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Error response</title>\n</head>\n<body>\n<h1>Error response</h1>\n"
                       "<p>Error code: " + std::to_string(status) + "</p>\n<p>Message: " +
                       html_escape(phrase) + ".</p>\n</body>\n</html>\n";
    Response response = sized_reply(status, "text/html;charset=utf-8", std::move(body));
    response.reason = phrase;
    response.headers.emplace(response.headers.begin(), "Connection", "close");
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
