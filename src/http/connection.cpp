#include "http/connection.hpp"

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/completion_condition.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <cerrno>
#include <system_error>
#include <type_traits>
#include <vector>

#include "http/dispatch.hpp"
#include "net/memory_budgets.hpp"
#include "protocol/busy_replies.hpp"
#include "protocol/response.hpp"
#include "http/socket_body.hpp"
#include "net/client_ledger.hpp"
#include "platform/file_read.hpp"
#include "platform/file_send.hpp"
#include "secure/server_identity.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using asio::redirect_error;
using asio::use_awaitable;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr std::size_t HEADER_LIMIT = 64 * 1024;
// The most bytes held between the socket and the parser: a whole head, with
// room to read on. In a chunked body a chunk-size line with all its
// extensions, or the trailers, must fit in it too, so endless framing is
// refused (400) instead of filling memory.
constexpr std::size_t READ_BUFFER_LIMIT = 2 * HEADER_LIMIT;
// How long the rest of an unread body is taken in and dropped after the
// reply, so the client reads the reply rather than a reset.
constexpr auto LINGER = std::chrono::seconds(5);
// The first byte of a TLS record that carries a handshake message: a
// connection that opens with it is served over TLS, any other in clear.
constexpr unsigned char TLS_HANDSHAKE_RECORD = 0x16;
// Over TLS a file goes out through the program: read in steps of this size
// into one buffer per download, then encrypted and sent.
constexpr std::size_t TLS_FILE_STEP = 64 * 1024;

// The reply to a head that could not be read, or nullopt to close silently.
std::optional<Response> head_failure(const boost::system::error_code& ec, const boost::beast::flat_buffer& buffer) {
    if (ec == http::error::end_of_stream || buffer.size() == 0) return std::nullopt;
    if (ec == http::error::header_limit) {
        const std::string_view received(static_cast<const char*>(buffer.data().data()), buffer.size());
        return server_error(received.find("\r\n") == std::string_view::npos ? 414 : 431);
    }
    if (ec == http::error::partial_message) return std::nullopt;
    if (ec.category() != http::make_error_code(http::error::bad_method).category()) return std::nullopt;
    return server_error(400);
}

// Who is at the other end, taken once as the connection starts.
struct PeerAddress {
    std::string client;                // the address alone ("" when unknown)
    std::string peer = "unknown peer";  // "ip:port", for failure reports
};

PeerAddress peer_of(const tcp::socket& socket) {
    boost::system::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec) return {};
    PeerAddress address{endpoint.address().to_string()};
    address.peer = address.client + ":" + std::to_string(endpoint.port());
    return address;
}

Request request_of(const RequestParser& parser, const PeerAddress& address, bool over_tls) {
    const auto& head = parser.get();
    Request request;
    request.method = std::string(head.method_string());
    request.target = std::string(head.target());
    request.fields = head.base();
    if (const auto length = parser.content_length()) request.content_length = *length;
    request.over_tls = over_tls;
    request.client = address.client;
    request.peer = address.peer;
    return request;
}

// Sends `count` bytes of `file` from `offset`: in clear without copying
// them through the program, over TLS through a bounded buffer.
asio::awaitable<void> send_file(tcp::socket& socket, const FileRange& file, ProgressWatches::Watch& watch) {
    co_await platform::send_file_range(socket, file.fd->get(), static_cast<std::uint64_t>(file.offset), file.count,
                                       [&watch] { watch.moved(); });
}

asio::awaitable<void> send_file(TlsStream& stream, const FileRange& file, ProgressWatches::Watch& watch) {
    std::vector<char> step(TLS_FILE_STEP);
    auto offset = static_cast<std::uint64_t>(file.offset);
    std::uint64_t left = file.count;
    while (left > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, step.size()));
        const std::size_t got = platform::read_at(file.fd->get(), step.data(), want, offset);
        if (got == 0) throw std::runtime_error("file ended before its expected size");
        co_await asio::async_write(stream, asio::buffer(step.data(), got), use_awaitable);
        watch.moved();
        offset += got;
        left -= got;
    }
}

// Sends the reply; every step that moves bytes counts as the connection's progress.
template <class Stream>
asio::awaitable<void> write_response(Stream& socket, const Response& response, ProgressWatches::Watch& watch) {
    const ProgressWatches::Waiting waiting(watch);
    const auto moved = [&watch](const boost::system::error_code& ec, std::size_t sent) {
        watch.moved();
        return asio::transfer_all()(ec, sent);
    };
    const std::string head = serialize_head(response);
    if (const auto* text = response.text()) {
        const std::array<asio::const_buffer, 2> parts = {asio::buffer(head), asio::buffer(*text)};
        co_await asio::async_write(socket, parts, moved, use_awaitable);
        co_return;
    }
    co_await asio::async_write(socket, asio::buffer(head), moved, use_awaitable);
    if (const auto* file = response.file()) co_await send_file(socket, *file, watch);
}

// The reply as it may be held until sent: one made in memory takes its
// size from the server's budget for replies, or becomes 503 when that is spent.
Response within_reply_budget(Response response, ByteBudget::Claim& claim) {
    const auto* text = response.text();
    if (!text || claim.grow(text->size())) return response;
    return busy_refusal();
}

// Takes in and drops what the client still sends, for a while, after the
// reply; a client that is still sending a refused body then sees the reply.
// Over TLS the sending side stays open (closing it in the middle of the
// stream would cut the record the client is reading).
template <class Stream>
asio::awaitable<void> linger(Stream& socket) {
    boost::system::error_code ec;
    if constexpr (std::is_same_v<Stream, tcp::socket>) socket.shutdown(tcp::socket::shutdown_send, ec);
    asio::steady_timer timer(socket.get_executor(), LINGER);
    auto drain = [&]() -> asio::awaitable<void> {
        std::array<char, 64 * 1024> sink;
        for (;;) {
            boost::system::error_code read_ec;
            co_await socket.async_read_some(asio::buffer(sink), redirect_error(use_awaitable, read_ec));
            if (read_ec) co_return;
        }
    };
    co_await (drain() || timer.async_wait(redirect_error(use_awaitable, ec)));
}

// Serves one request on `socket` (the connection, or the TLS stream over
// it). `waiting` holds the connection among those still waiting for a head
// until the head has come.
template <class Stream>
asio::awaitable<void> serve(Stream& socket, const ConnectionEnv& env, const PeerAddress& address,
                            ProgressWatches::Watch& watch, ConnectionsAwaitingHead::Ticket& waiting) {
    constexpr bool over_tls = std::is_same_v<Stream, TlsStream>;
    boost::beast::flat_buffer buffer(READ_BUFFER_LIMIT);
    RequestParser parser;
    parser.header_limit(HEADER_LIMIT);
    parser.body_limit(boost::none);
    {
        boost::system::error_code ec;
        co_await http::async_read_header(socket, buffer, parser, redirect_error(use_awaitable, ec));
        waiting.release();
        if (ec) {
            if (const auto reply = head_failure(ec, buffer)) co_await write_response(socket, *reply, watch);
            co_return;
        }
    }
    if (parser.get().version() >= 20) co_return co_await write_response(socket, server_error(505), watch);
    Request request = request_of(parser, address, over_tls);
    // A busy connection holds its socket and maybe a file: one address may
    // hold only its share of the descriptor table.
    const auto hold = env.services->clients.take(request.client, HTTP_CONNECTION_DESCRIPTORS);
    if (!hold) co_return co_await write_response(socket, crowded_refusal(), watch);
    SocketBodyOf<Stream> body(socket, buffer, parser, &watch);
    ByteBudget::Claim held_reply(env.services->memory.replies, request.client);
    const Response response = within_reply_budget(co_await answer_request(request, body, *env.services), held_reply);
    try {
        co_await write_response(socket, response, watch);
    } catch (const std::exception& failure) {
        if (response.on_finish) response.on_finish(&failure);
        throw;
    }
    if (response.on_finish) response.on_finish(nullptr);
    if (!body.finished()) co_await linger(socket);
}

// In secure mode: a connection that opens with a TLS handshake is served
// over TLS, any other in clear (where only the way to trust this computer
// is answered). The handshake is part of the wait for a head: the same
// deadline covers both, and a connection still in it is given up first
// when descriptors run short. A handshake that fails closes the connection.
asio::awaitable<void> serve_either(tcp::socket& socket, const ConnectionEnv& env, const PeerAddress& address,
                                   ProgressWatches::Watch& watch, ConnectionsAwaitingHead::Ticket& waiting) {
    std::array<unsigned char, 1> first{};
    boost::system::error_code ec;
    co_await socket.async_receive(asio::buffer(first), tcp::socket::message_peek, redirect_error(use_awaitable, ec));
    if (ec) co_return;
    if (first[0] != TLS_HANDSHAKE_RECORD) co_return co_await serve(socket, env, address, watch, waiting);
    const auto context = env.services->secure->context();
    if (!context) co_return;
    // Each write over TLS is a record of its own (the reply's head, then its
    // body): without this the body would wait for the head's acknowledgement.
    socket.set_option(tcp::no_delay(true), ec);
    TlsStream stream(socket, *context);
    if (!stream.valid()) co_return;
    co_await stream.async_handshake(redirect_error(use_awaitable, ec));
    if (ec) co_return;
    co_await serve(stream, env, address, watch, waiting);
    stream.announce_close();
}

}  // namespace

asio::awaitable<void> serve_connection(tcp::socket socket, ConnectionEnv env) {
    ProgressWatches::Watch watch(*env.watches, socket);
    const PeerAddress address = peer_of(socket);
    try {
        ConnectionsAwaitingHead::Ticket waiting(*env.awaiting_head, socket, address.client);
        if (env.services->secure) co_await serve_either(socket, env, address, watch, waiting);
        else co_await serve(socket, env, address, watch, waiting);
    } catch (const std::exception& error) {
        // One closed for moving nothing is not worth a line.
        if (!watch.stalled())
            log_line(LogStream::diagnostics,
                     "Exception occurred during processing of request from " + address.peer + ": " + error.what());
    }
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

}  // namespace razorezi
