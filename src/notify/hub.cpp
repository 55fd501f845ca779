/*
 * Sends text messages to the connected WebSocket clients from one event loop. announce_refresh()
 * and send_event() both copy their message and post it to the loop; the first then goes through
 * the pacer, which may hold it for the timer, while the second goes straight out. The pacer and
 * timer are used only in handlers on that loop. Those handlers keep a bare pointer to the hub, so
 * none may run after its destruction.
 */
#include "notify/hub.hpp"

#include <exception>
#include <functional>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/post.hpp>

#include "notify/ws_listener.hpp"
#include "notify/ws_session.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace asio = boost::asio;

Hub::Hub(asio::io_context& loop, const std::string& host, int port, const ServerNames& names, ClientLedger& ledger,
         std::shared_ptr<const secure::ServerIdentity> secure, WsClients::Welcome welcome,
         RefreshPacer::Clock::duration refresh_gap)
    : loop_(loop), pacer_(refresh_gap), wake_(loop) {
    // The welcome is set before the listener runs, so it is in place for the first client.
    clients_.set_welcome(std::move(welcome));
    // Throws if the host is not an IPv4 address literal, as names are not resolved here.
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4(host), static_cast<unsigned short>(port));
    listener_ = std::make_shared<WsListener>(loop_, endpoint, clients_, names, ledger, admission_, std::move(secure));
    port_ = listener_->port();
    listener_->run();
}

Hub::~Hub() {
    listener_->close();
    clients_.clear();
}

void Hub::send_to_clients(std::string message) {
    // The sessions share one immutable copy of the text.
    const auto text = std::make_shared<const std::string>(std::move(message));
    for (const auto& session : clients_.snapshot()) session->send(text);
}

void Hub::pace(std::string message) {
    RefreshPacer::Step step = pacer_.offer(std::move(message), RefreshPacer::Clock::now());
    if (step.send_now) send_to_clients(std::move(*step.send_now));
    if (!step.wake) return;
    // Setting a new expiry cancels a wait still pending; its handler then gets an error and sends
    // nothing.
    wake_.expires_at(*step.wake);
    wake_.async_wait([this](const boost::system::error_code& error) {
        if (!error) send_held();
    });
}

void Hub::send_held() {
    if (auto held = pacer_.due(RefreshPacer::Clock::now())) send_to_clients(std::move(*held));
}

void Hub::announce_refresh(std::string_view message) {
    post_to_loop(message, [this](std::string text) { pace(std::move(text)); });
}

void Hub::send_event(std::string_view message) {
    post_to_loop(message, [this](std::string text) { send_to_clients(std::move(text)); });
}

void Hub::post_to_loop(std::string_view message, std::function<void(std::string)> send) {
    if (clients_.empty()) return;
    try {
        // The text is copied because the caller's view may be gone by the time the handler runs.
        asio::post(loop_, [send = std::move(send), text = std::string(message)]() mutable { send(std::move(text)); });
    } catch (const std::exception& error) {
        log_line(LogStream::diagnostics, std::string("WebSocket hub: broadcast dropped: ") + error.what());
    }
}

}  // namespace razorezi
