#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/unique_file.hpp"

namespace razorezi {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Bytes of an open file, sent straight from it; `keep` holds whatever must
// live until the last byte has gone (a temporary archive).
struct FileRange {
    std::shared_ptr<const platform::UniqueFile> fd;
    std::uint64_t offset = 0;
    std::uint64_t count = 0;
    std::shared_ptr<const void> keep;
};

// What an endpoint answers: status, headers in the order they go out, and a
// body of bytes, of a file range, or none (the head only). The writer adds
// the status line, "Server", "Date" and "X-Content-Type-Options".
struct Response {
    unsigned status = 200;
    std::string reason;  // empty: the standard phrase
    HeaderList headers;
    std::variant<std::monostate, std::string, FileRange> body;
    // Told how writing ended: nullptr once the last byte has gone, else the failure.
    std::function<void(const std::exception*)> on_finish;

    const std::string* text() const { return std::get_if<std::string>(&body); }
    const FileRange* file() const { return std::get_if<FileRange>(&body); }
    // A header's value as set, or nullptr.
    const std::string* header(std::string_view name) const;
};

// Appends the Content-Length of the response's body as it stands: its
// bytes, its file range's count, or 0 without a body.
void add_content_length(Response& response);
// A reply of `body` (bytes or a file range) with its Content-Type, the
// Content-Length of that body, then `more` headers.
Response sized_reply(unsigned status, std::string_view content_type, std::string body, HeaderList more = {});
Response sized_reply(unsigned status, std::string_view content_type, FileRange body, HeaderList more = {});

// JSON in the program's one style, with its headers.
Response json_reply(const boost::json::value& data, unsigned status = 200);
// JSON text already written in that style.
Response json_text_reply(std::string text, unsigned status = 200);
// {"error": msg}.
Response error_json(unsigned status, std::string_view msg);
// Bytes with their media type, never cached.
Response bytes_reply(std::string data, std::string_view mime, unsigned status = 200);
// The server's own HTML error page.
Response server_error(unsigned status, std::string_view reason = {});

// The standard reason phrase of a status code.
std::string_view reason_phrase(unsigned status);

// The current time in the HTTP date format, e.g. "Tue, 15 Dec 2026 10:52:17 GMT".
std::string http_date();
// The same format for any moment.
std::string http_date_of(std::time_t time);

// The status line, "Server", "Date", "X-Content-Type-Options", the response's headers and the blank
// line. Throws std::invalid_argument when a header holds a line break.
std::string serialize_head(const Response& response);

}  // namespace razorezi
