#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstdint>
#include <optional>

#include "http/progress_watch.hpp"
#include "http/tls_stream.hpp"
#include "protocol/request.hpp"

namespace razorezi {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::buffer_body>;

// A request body read from the connection as the endpoint asks for it. A
// body of known length bypasses the parser: the bytes that came with the
// head first, then straight from the socket into the caller's buffer.
// `Stream` is the connection's socket, or the TLS stream over it.
template <class Stream>
class SocketBodyOf final : public BodyStream {
public:
    // `watch`, when given, is told of every read: the body's sign of progress.
    SocketBodyOf(Stream& socket, boost::beast::flat_buffer& buffer, RequestParser& parser,
               ProgressWatches::Watch* watch = nullptr);

    boost::asio::awaitable<std::size_t> read_some(char* dest, std::size_t size) override;

    // Whether the whole body has been read (or the peer has gone).
    bool finished() const;

    bool malformed() const override { return malformed_; }

private:
    boost::asio::awaitable<std::size_t> read_sized(char* dest, std::size_t size);
    boost::asio::awaitable<std::size_t> read_parsed(char* dest, std::size_t size);

    Stream& socket_;
    boost::beast::flat_buffer& buffer_;
    RequestParser& parser_;
    ProgressWatches::Watch* watch_;
    bool done_ = false;
    bool malformed_ = false;
    std::optional<std::uint64_t> remaining_;
};

using SocketBody = SocketBodyOf<boost::asio::ip::tcp::socket>;
using TlsSocketBody = SocketBodyOf<TlsStream>;

}  // namespace razorezi
