#pragma once

#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

namespace razorezi {

class ClientLedger;
class HubAdmission;

class ServerNames;
class WsClients;
namespace secure {
class ServerIdentity;
}

// Accepts TCP connections for the hub; each becomes a session that joins
// `clients` once its handshake completes.
class WsListener : public std::enable_shared_from_this<WsListener> {
public:
    // Opens, binds and listens; throws boost::system::system_error when the
    // address cannot be bound.
    WsListener(boost::asio::io_context& loop, const boost::asio::ip::tcp::endpoint& endpoint, WsClients& clients,
               const ServerNames& names, ClientLedger& ledger, const HubAdmission& admission,
               std::shared_ptr<const secure::ServerIdentity> secure = nullptr);

    void run() { accept_next(); }
    // Stops accepting; only once the loop has stopped or on its thread.
    void close();
    int port() const { return acceptor_.local_endpoint().port(); }

private:
    void accept_next();
    void on_accept(const boost::system::error_code& ec, boost::asio::ip::tcp::socket socket);

    boost::asio::io_context& loop_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer pause_;
    WsClients& clients_;
    const ServerNames& names_;
    ClientLedger& ledger_;
    const HubAdmission& admission_;
    std::shared_ptr<const secure::ServerIdentity> secure_;
};

}  // namespace razorezi
