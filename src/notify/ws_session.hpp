#pragma once

#include <deque>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

#include <variant>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "net/client_ledger.hpp"

namespace razorezi {

class HubAdmission;
class ServerNames;
class WsClients;
namespace secure {
class ServerIdentity;
}

// One WebSocket connection to the hub. Lives on the hub's loop. It joins
// the hub's clients once its opening handshake completes and leaves it when the
// connection closes or a send to it fails. Outgoing messages wait in the
// session's own queue, so only one write is ever outstanding on the stream.
class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    // `secure`, when given, is secure mode's TLS identity: a connection
    // that opens with a TLS handshake is then served over TLS, and one in
    // clear is sent to wss:// instead (308).
    WsSession(boost::asio::ip::tcp::socket&& socket, WsClients& clients, const ServerNames& names,
              ClientLedger& ledger, const HubAdmission& admission,
              std::shared_ptr<const secure::ServerIdentity> secure = nullptr);

    // Reads the opening handshake and refuses it when its Host does not name
    // this server (421), another web site opened it (403), the share
    // running now admits no visitor without a session and it holds none (401) or its address
    // holds all the connections it may (503); otherwise completes it, then
    // waits for the connection to close.
    void run();

    // Queues one text message. An identical message already waiting (not yet
    // being written) is not queued again: a refresh asks the page to reload,
    // once is enough. A connection with too many messages waiting is closed.
    void send(const std::shared_ptr<const std::string>& message);

private:
    using PlainLink = boost::beast::websocket::stream<boost::beast::tcp_stream>;
    using TlsLink = boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

    void on_first_byte(boost::beast::error_code ec);
    void on_tls_handshake(boost::beast::error_code ec);
    void read_handshake_request();
    template <class Work>
    void with_link(Work&& work) {
        std::visit([&](auto& link) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(link)>, std::monostate>) work(link);
        }, ws_);
    }
    void on_handshake_request(boost::beast::error_code ec);
    void refuse(unsigned status, std::string_view message, std::string_view location = {});
    bool is_own_page(std::string_view origin) const;
    void on_accept(boost::beast::error_code ec);
    void read_next();
    void on_read(boost::beast::error_code ec);
    void write_next();
    void on_write(boost::beast::error_code ec);
    void leave();

    boost::asio::ip::tcp::socket socket_;  // until it is known whether the link is in clear or over TLS
    std::shared_ptr<const secure::ServerIdentity> secure_;
    std::shared_ptr<boost::asio::ssl::context> tls_context_;  // the one the link began with
    boost::asio::steady_timer first_byte_wait_;
    unsigned char first_byte_ = 0;
    std::variant<std::monostate, PlainLink, TlsLink> ws_;
    boost::beast::flat_buffer inbox_;
    boost::beast::http::request<boost::beast::http::string_body> handshake_;
    std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>> refusal_;
    std::deque<std::shared_ptr<const std::string>> outbox_;
    WsClients& clients_;
    const ServerNames& names_;
    ClientLedger& ledger_;
    const HubAdmission& admission_;
    std::optional<ClientLedger::Hold> hold_;  // this link's place among its address's connections
    bool open_ = false;
};

}  // namespace razorezi
