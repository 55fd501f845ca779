#pragma once

#include <sys/types.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace razorezi {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// What reading a request head came to.
enum class HeadStatus {
    ready,       // a request head was read; the body (if any) waits on the socket
    closed,      // the peer sent nothing or left before the head was complete
    replied,     // the head was unusable and the server's own error reply went out
};

// One request and its reply over one connection. Owns the wire: reading the
// head and body through Beast's parser, writing the status line with the
// server's own headers, and the server's HTML error replies.
class Exchange {
public:
    explicit Exchange(boost::asio::ip::tcp::socket socket);
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    ~Exchange();

    HeadStatus read_head();

    std::string_view method() const;
    std::string_view target() const;
    // A request header's value, or nullopt when absent.
    std::optional<std::string_view> header(std::string_view name) const;
    // The declared body length; 0 when absent.
    std::uint64_t content_length() const;

    // Reads up to `size` bytes of the body into `dest`; 0 means the body has
    // ended (or the peer left early).
    std::size_t read_body_some(char* dest, std::size_t size);
    // Reads the whole body; intended for small bodies.
    std::string read_body();

    // Status line, "Server", "Date", then `headers` in order, then the blank line.
    void write_head(unsigned status, const HeaderList& headers, std::string_view reason = {});
    void write(std::string_view bytes);
    // Copies `count` bytes of `fd` from `offset` onto the connection.
    void send_file(int fd, off_t offset, std::uint64_t count);
    // The server's own HTML error reply.
    void send_server_error(unsigned status, std::string_view reason = {});

    // Peer address as "ip:port", for failure reports.
    std::string peer() const;

private:
    std::size_t read_sized_body(char* dest, std::size_t size);
    std::size_t read_parsed_body(char* dest, std::size_t size);

    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
    boost::beast::http::request_parser<boost::beast::http::buffer_body> parser_;
    bool body_done_ = false;
    std::optional<std::uint64_t> body_remaining_;  // set once a body of known length is being read
};

// The standard reason phrase of a status code.
std::string_view reason_phrase(unsigned status);

// The current time in the HTTP date format, e.g. "Tue, 15 Dec 2026 10:52:17 GMT".
std::string http_date();

}  // namespace razorezi
