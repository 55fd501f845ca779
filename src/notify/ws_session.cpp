#include "notify/ws_session.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "about/identity.hpp"
#include "notify/ws_clients.hpp"

namespace razorezi {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

namespace {

// Clients send nothing but control frames; anything larger is refused.
constexpr std::size_t MAX_INCOMING_MESSAGE = 64 * 1024;

websocket::stream_base::timeout hub_timeouts() {
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::seconds(30);
    // A ping goes out after 30 s of silence; a peer silent for 60 s is gone.
    timeouts.idle_timeout = std::chrono::seconds(60);
    timeouts.keep_alive_pings = true;
    return timeouts;
}

}  // namespace

WsSession::WsSession(boost::asio::ip::tcp::socket&& socket, WsClients& clients)
    : ws_(std::move(socket)), clients_(clients) {}

void WsSession::run() {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(hub_timeouts());
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& reply) {
        reply.set(beast::http::field::server, std::string("Razorezi/") + std::string(VERSION));
    }));
    ws_.read_message_max(MAX_INCOMING_MESSAGE);
    ws_.text(true);
    ws_.async_accept([self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
}

void WsSession::on_accept(beast::error_code ec) {
    if (ec) return;
    open_ = true;
    clients_.add(shared_from_this());
    read_next();
}

void WsSession::read_next() {
    ws_.async_read(inbox_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
}

void WsSession::on_read(beast::error_code ec) {
    if (ec) return leave();
    inbox_.clear();  // data messages from clients carry no meaning here
    read_next();
}

void WsSession::send(const std::shared_ptr<const std::string>& message) {
    if (!open_) return;
    const bool already_waiting = std::any_of(outbox_.begin() + (outbox_.empty() ? 0 : 1), outbox_.end(),
                                             [&](const auto& queued) { return *queued == *message; });
    if (already_waiting) return;
    outbox_.push_back(message);
    if (outbox_.size() == 1) write_next();
}

void WsSession::write_next() {
    ws_.async_write(boost::asio::buffer(*outbox_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_write(ec); });
}

void WsSession::on_write(beast::error_code ec) {
    if (ec) {
        // The pending read ends with an error too once the socket is closed.
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
        return leave();
    }
    outbox_.pop_front();
    if (!open_) return outbox_.clear();
    if (!outbox_.empty()) write_next();
}

void WsSession::leave() {
    if (!open_) return;
    open_ = false;  // a write still in flight keeps its message until it completes
    clients_.remove(shared_from_this());
}

}  // namespace razorezi
