#include "notify/hub.hpp"

#include <exception>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/post.hpp>

#include "notify/ws_listener.hpp"
#include "notify/ws_session.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace asio = boost::asio;

Hub::Hub(asio::io_context& loop, const std::string& host, int port, const ServerNames& names, ClientLedger& ledger)
    : loop_(loop) {
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4(host), static_cast<unsigned short>(port));
    listener_ = std::make_shared<WsListener>(loop_, endpoint, clients_, names, ledger);
    port_ = listener_->port();
    listener_->run();
}

Hub::~Hub() {
    listener_->close();
    clients_.clear();
}

void Hub::send_to_clients(const std::shared_ptr<const std::string>& message) {
    for (const auto& session : clients_.snapshot()) session->send(message);
}

void Hub::announce_refresh(std::string_view message) {
    if (clients_.empty()) return;
    try {
        auto text = std::make_shared<const std::string>(message);
        asio::post(loop_, [this, text = std::move(text)] { send_to_clients(text); });
    } catch (const std::exception& error) {
        log_line(LogStream::diagnostics, std::string("WebSocket hub: broadcast dropped: ") + error.what());
    }
}

}  // namespace razorezi
