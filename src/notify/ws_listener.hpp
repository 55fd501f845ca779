#pragma once

#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

namespace razorezi {

// Accepts TCP connections for the hub and hands each one to ws_handler.
class WsListener : public std::enable_shared_from_this<WsListener> {
public:
    // Opens, binds and listens; throws boost::system::system_error when the
    // address cannot be bound.
    WsListener(boost::asio::io_context& loop, const boost::asio::ip::tcp::endpoint& endpoint);

    void run() { accept_next(); }

private:
    void accept_next();
    void on_accept(const boost::system::error_code& ec, boost::asio::ip::tcp::socket socket);

    boost::asio::io_context& loop_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer pause_;
};

}  // namespace razorezi
