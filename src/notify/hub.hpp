#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <functional>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "notify/hub_admission.hpp"
#include "notify/refresh_events.hpp"
#include "notify/refresh_pacer.hpp"
#include "notify/ws_clients.hpp"

namespace razorezi {

class ClientLedger;
class ServerNames;
class WsListener;
namespace secure {
class ServerIdentity;
}

// The notification hub: a WebSocket server whose connections all live on
// one event loop, where its set of clients is kept. Any thread may hand it
// an event; the loop sends it to every open connection, at most once per
// `refresh_gap` (a burst ends with its last event).
class Hub final : public RefreshSink {
public:
    // Listens on host:port with `loop` serving every connection; opens only
    // handshakes that name this server (`names`), come from no other site
    // and whose address has room left in `ledger`; with `secure` (secure
    // mode's TLS identity) the links are served over TLS only; each new
    // connection is sent `welcome`'s text first, when it gives one. Throws
    // boost::system::system_error when the address cannot be bound.
    Hub(boost::asio::io_context& loop, const std::string& host, int port, const ServerNames& names,
        ClientLedger& ledger, std::shared_ptr<const secure::ServerIdentity> secure = nullptr,
        WsClients::Welcome welcome = {}, RefreshPacer::Clock::duration refresh_gap = RefreshPacer::DEFAULT_GAP);
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;
    // The loop must have stopped by now (its owner stops it first).
    ~Hub() override;

    void announce_refresh(std::string_view message) override;
    void send_event(std::string_view message) override;

    int port() const { return port_; }
    // Who may open a live link besides what the handshake checks show.
    HubAdmission& admission() { return admission_; }
    std::size_t client_count() const { return clients_.size(); }

private:
    void pace(std::string message);  // on loop_
    void send_held();                 // on loop_, when the gap has passed
    void send_to_clients(std::string message);
    // Hands `message` to the loop, where `send` runs with it; nothing when no page listens.
    void post_to_loop(std::string_view message, std::function<void(std::string)> send);

    boost::asio::io_context& loop_;
    WsClients clients_;  // touched only on loop_, but for its atomic count
    HubAdmission admission_;
    std::shared_ptr<WsListener> listener_;
    RefreshPacer pacer_;               // on loop_
    boost::asio::steady_timer wake_;   // on loop_: sends the event the pacer holds
    int port_ = 0;
};

}  // namespace razorezi
