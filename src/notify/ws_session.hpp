#pragma once

#include <deque>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace razorezi {

class WsClients;

// One WebSocket connection to the hub. Lives on the hub's loop. It joins
// the hub's clients once its opening handshake completes and leaves it when the
// connection closes or a send to it fails. Outgoing messages wait in the
// session's own queue, so only one write is ever outstanding on the stream.
class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(boost::asio::ip::tcp::socket&& socket, WsClients& clients);

    // Performs the opening handshake, then waits for the connection to close.
    void run();

    // Queues one text message. An identical message already waiting (not yet
    // being written) is not queued again: every event only asks the page to
    // reload, so a client that reads slowly holds at most a few messages.
    void send(const std::shared_ptr<const std::string>& message);

private:
    void on_accept(boost::beast::error_code ec);
    void read_next();
    void on_read(boost::beast::error_code ec);
    void write_next();
    void on_write(boost::beast::error_code ec);
    void leave();

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer inbox_;
    std::deque<std::shared_ptr<const std::string>> outbox_;
    WsClients& clients_;
    bool open_ = false;
};

}  // namespace razorezi
