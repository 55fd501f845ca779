/*
 * Carries one request and its reply over a blocking socket. Reading the head leaves the parsed
 * fields in parser_ and any body bytes that arrived with them in buffer_, so body reads empty that
 * buffer before turning to the socket. A body of declared length is counted down in
 * body_remaining_; any other is decoded by the parser, and body_done_ records a failed read. A
 * reply needs its head written before its content.
 */
#include "http/exchange.hpp"

#include <sys/sendfile.h>

#include <algorithm>
#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <cerrno>
#include <ctime>
#include <system_error>

#include "app/identity.hpp"

namespace razorezi {

namespace http = boost::beast::http;

namespace {

constexpr std::size_t HEADER_LIMIT = 64 * 1024;
constexpr std::size_t SENDFILE_CHUNK = 1 << 30;
// Beast sizes each socket read by the buffer's free capacity, which after a
// small request head is only 512 bytes; bodies are read in larger steps.
constexpr std::size_t BODY_READ_CAPACITY = 64 * 1024;

// A single pass over the source, so the ampersands it adds are not escaped again: "a<b&c" becomes
// "a&lt;b&amp;c".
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

// A lone CR or LF counts too, since either could end a header line early and let the rest pass as
// another header.
bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::string_view reason_phrase(unsigned status) {
    const auto phrase = http::obsolete_reason(static_cast<http::status>(status));
    if (phrase == "<unknown-status>") return "Unknown";
    return {phrase.data(), phrase.size()};
}

std::string http_date() {
    static constexpr std::array<const char*, 7> days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_year counts from 1900, so 126 prints as 2026; the tables keep the names English whatever
    // the locale.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

Exchange::Exchange(boost::asio::ip::tcp::socket socket) : socket_(std::move(socket)) {
    parser_.header_limit(HEADER_LIMIT);
    // Without this, Beast's default limit for requests would refuse bodies over 1 MB.
    parser_.body_limit(boost::none);
}

Exchange::~Exchange() {
    // The error-code overloads keep the destructor from throwing when the peer has already gone.
    boost::system::error_code ignored;
    socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
}

HeadStatus Exchange::read_head() {
    boost::beast::error_code ec;
    http::read_header(socket_, buffer_, parser_, ec);
    if (!ec) {
        if (parser_.get().version() >= 20) {
            send_server_error(505);
            return HeadStatus::replied;
        }
        return HeadStatus::ready;
    }
    if (ec == http::error::end_of_stream || buffer_.size() == 0) return HeadStatus::closed;
    if (ec == http::error::header_limit) {
        const auto* data = static_cast<const char*>(buffer_.data().data());
        const std::string_view received(data, buffer_.size());
        // With no line end among the buffered bytes, the request line itself is taken as too long
        // (414); otherwise the header fields are (431).
        send_server_error(received.find("\r\n") == std::string_view::npos ? 414 : 431);
        return HeadStatus::replied;
    }
    // Must come before the category test: this error belongs to Beast's HTTP category too and
    // would otherwise be answered 400. bad_method below only serves to fetch that category; errors
    // outside it, such as socket failures, get no reply.
    if (ec == http::error::partial_message) return HeadStatus::closed;
    if (ec.category() != http::make_error_code(http::error::bad_method).category()) return HeadStatus::closed;
    send_server_error(400);
    return HeadStatus::replied;
}

std::string_view Exchange::method() const {
    const auto m = parser_.get().method_string();
    return {m.data(), m.size()};
}

std::string_view Exchange::target() const {
    const auto t = parser_.get().target();
    return {t.data(), t.size()};
}

std::optional<std::string_view> Exchange::header(std::string_view name) const {
    const auto& fields = parser_.get();
    // The lookup ignores case and finds the first of repeated fields. The view points into
    // parser_, so it must not outlive the exchange.
    const auto it = fields.find(boost::beast::string_view(name.data(), name.size()));
    if (it == fields.end()) return std::nullopt;
    return std::string_view(it->value().data(), it->value().size());
}

// 0 does not prove there is no body: a chunked request has no declared length either.
std::uint64_t Exchange::content_length() const {
    const auto length = parser_.content_length();
    return length ? *length : 0;
}

std::size_t Exchange::read_body_some(char* dest, std::size_t size) {
    // Runs on the first read only. At the body's end the optional holds 0 but stays set, so a
    // further call returns 0 instead of starting the count again.
    if (!body_remaining_ && !parser_.chunked() && parser_.content_length()) {
        body_remaining_ = *parser_.content_length();
    }
    if (body_remaining_) return read_sized_body(dest, size);
    return read_parsed_body(dest, size);
}

// A body of known length bypasses the parser: the bytes that came with the
// head first, then straight from the socket into the caller's buffer.
std::size_t Exchange::read_sized_body(char* dest, std::size_t size) {
    std::uint64_t& remaining = *body_remaining_;
    if (body_done_ || remaining == 0 || size == 0) return 0;
    // Compared in 64 bits before narrowing, so a huge remainder is not truncated. With 1000 bytes
    // left and room for 65536, it asks for 1000 and never reads past the body.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining));
    std::size_t got = 0;
    // If 300 of 1000 bytes came with the head, the first call returns those 300 and later calls
    // take 700 from the socket.
    if (buffer_.size() > 0) {
        got = boost::asio::buffer_copy(boost::asio::buffer(dest, want), buffer_.data());
        buffer_.consume(got);
    } else {
        boost::system::error_code ec;
        got = socket_.read_some(boost::asio::buffer(dest, want), ec);
        if (ec) body_done_ = true;  // the peer left: what arrived is all there is
    }
    remaining -= got;
    return got;
}

std::size_t Exchange::read_parsed_body(char* dest, std::size_t size) {
    if (buffer_.capacity() < BODY_READ_CAPACITY) buffer_.reserve(BODY_READ_CAPACITY);
    // A pass may consume only chunk framing and yield no data. Returning 0 then would look like
    // the end of the body, so it loops until there are bytes, an error or a finished parser.
    while (!body_done_ && !parser_.is_done()) {
        auto& body = parser_.get().body();
        body.data = dest;
        body.size = size;
        boost::beast::error_code ec;
        http::read_some(socket_, buffer_, parser_, ec);
        // Means that dest is full, not that reading failed; the parser continues with the next
        // buffer it is given.
        if (ec == http::error::need_buffer) ec = {};
        // The parser lowers body.size as it fills dest, so the difference is what was written.
        const std::size_t got = size - body.size;
        if (ec) body_done_ = true;  // the peer left: what arrived is all there is
        if (got > 0 || body_done_) return got;
    }
    return 0;
}

std::string Exchange::read_body() {
    std::string body;
    std::array<char, 64 * 1024> chunk;
    while (const std::size_t got = read_body_some(chunk.data(), chunk.size())) body.append(chunk.data(), got);
    return body;
}

void Exchange::write_head(unsigned status, const HeaderList& headers, std::string_view reason) {
    std::string head = "HTTP/1.0 " + std::to_string(status) + " ";
    head += reason.empty() ? reason_phrase(status) : reason;
    head += "\r\nServer: Razorezi/";
    head += VERSION;
    head += "\r\nDate: " + http_date() + "\r\n";
    for (const auto& [name, value] : headers) {
        // Thrown while the head is still only a string, so nothing has reached the peer.
        if (has_line_break(name) || has_line_break(value)) throw std::invalid_argument("line break in header " + name);
        head += name + ": " + value + "\r\n";
    }
    head += "\r\n";
    write(head);
}

void Exchange::write(std::string_view bytes) {
    boost::asio::write(socket_, boost::asio::buffer(bytes.data(), bytes.size()));
}

void Exchange::send_file(int fd, off_t offset, std::uint64_t count) {
    while (count > 0) {
        const std::size_t step = count < SENDFILE_CHUNK ? static_cast<std::size_t>(count) : SENDFILE_CHUNK;
        // sendfile advances offset itself and may send less than asked, so only count needs
        // adjusting. A 2.5 GiB range takes at least three calls.
        const ssize_t sent = ::sendfile(socket_.native_handle(), fd, &offset, step);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            throw std::system_error(errno, std::generic_category(), "sendfile");
        }
        // The file shrank while being sent; without this check the loop would never end.
        if (sent == 0) throw std::runtime_error("file ended before its expected size");
        count -= static_cast<std::uint64_t>(sent);
    }
}

void Exchange::send_server_error(unsigned status, std::string_view reason) {
    // The status line gets this phrase as it is, the page an escaped copy. The body is built first
    // because Content-Length needs its size in bytes.
    const std::string phrase(reason.empty() ? reason_phrase(status) : reason);
    const std::string body = "<!DOCTYPE HTML>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                             "<title>Error response</title>\n</head>\n<body>\n<h1>Error response</h1>\n"
                             "<p>Error code: " + std::to_string(status) + "</p>\n<p>Message: " +
                             html_escape(phrase) + ".</p>\n</body>\n</html>\n";
    write_head(status,
               {{"Connection", "close"},
                {"Content-Type", "text/html;charset=utf-8"},
                {"Content-Length", std::to_string(body.size())}},
               phrase);
    write(body);
}

std::string Exchange::peer() const {
    boost::system::error_code ec;
    const auto endpoint = socket_.remote_endpoint(ec);
    // A peer that has disconnected has no endpoint to ask for; failure reports still get a usable
    // text.
    if (ec) return "unknown peer";
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace razorezi
