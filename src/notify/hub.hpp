#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>

#include "notify/refresh_events.hpp"
#include "notify/ws_clients.hpp"

namespace razorezi {

class ClientLedger;
class ServerNames;
class WsListener;

// The notification hub: a WebSocket server whose connections all live on
// one event loop, where its set of clients is kept. Any thread may hand it
// an event; the loop sends it to every open connection.
class Hub final : public RefreshSink {
public:
    // Listens on host:port with `loop` serving every connection; opens only
    // handshakes that name this server (`names`), come from no other site
    // and whose address has room left in `ledger`. Throws
    // boost::system::system_error when the address cannot be bound.
    Hub(boost::asio::io_context& loop, const std::string& host, int port, const ServerNames& names,
        ClientLedger& ledger);
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;
    // The loop must have stopped by now (its owner stops it first).
    ~Hub() override;

    void announce_refresh(std::string_view message) override;

    int port() const { return port_; }
    std::size_t client_count() const { return clients_.size(); }

private:
    void send_to_clients(const std::shared_ptr<const std::string>& message);

    boost::asio::io_context& loop_;
    WsClients clients_;  // touched only on loop_, but for its atomic count
    std::shared_ptr<WsListener> listener_;
    int port_ = 0;
};

}  // namespace razorezi
