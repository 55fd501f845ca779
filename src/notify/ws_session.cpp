#include "notify/ws_session.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "about/identity.hpp"
#include "net/server_names.hpp"
#include "notify/ws_clients.hpp"

namespace razorezi {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

namespace {

namespace http = boost::beast::http;

// Clients send nothing but control frames; anything larger is refused.
constexpr std::size_t MAX_INCOMING_MESSAGE = 64 * 1024;
// A client has this long to send its opening handshake.
constexpr auto HANDSHAKE_TIME = std::chrono::seconds(30);
// An opening handshake is a request head; this bounds the bytes held for it.
constexpr std::size_t HANDSHAKE_LIMIT = 16 * 1024;

std::optional<std::string_view> field_of(const http::request<http::string_body>& request, http::field name) {
    const auto it = request.find(name);
    if (it == request.end()) return std::nullopt;
    return std::string_view(it->value().data(), it->value().size());
}

websocket::stream_base::timeout hub_timeouts() {
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::seconds(30);
    // A ping goes out after 30 s of silence; a peer silent for 60 s is gone.
    timeouts.idle_timeout = std::chrono::seconds(60);
    timeouts.keep_alive_pings = true;
    return timeouts;
}

}  // namespace

WsSession::WsSession(boost::asio::ip::tcp::socket&& socket, WsClients& clients, const ServerNames& names,
                     ClientLedger& ledger)
    : ws_(std::move(socket)), inbox_(HANDSHAKE_LIMIT), clients_(clients), names_(names), ledger_(ledger) {}

void WsSession::run() {
    beast::get_lowest_layer(ws_).expires_after(HANDSHAKE_TIME);
    http::async_read(ws_.next_layer(), inbox_, handshake_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_handshake_request(ec); });
}

void WsSession::on_handshake_request(beast::error_code ec) {
    if (ec) return;
    const auto host = field_of(handshake_, http::field::host);
    if (host && !names_.answers_to(*host)) return refuse(421, "This server does not answer to that host name");
    const auto origin = field_of(handshake_, http::field::origin);
    if (origin && !is_own_page(*origin)) return refuse(403, "Requests from other web sites are refused");
    boost::system::error_code peer_ec;
    const auto peer = beast::get_lowest_layer(ws_).socket().remote_endpoint(peer_ec);
    hold_ = ledger_.take(peer_ec ? std::string() : peer.address().to_string(), LIVE_LINK_DESCRIPTORS);
    if (!hold_) return refuse(503, "Too many connections from this address");
    inbox_ = beast::flat_buffer();
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(hub_timeouts());
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& reply) {
        reply.set(beast::http::field::server, std::string("Razorezi/") + std::string(VERSION));
    }));
    ws_.read_message_max(MAX_INCOMING_MESSAGE);
    ws_.text(true);
    ws_.async_accept(handshake_, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
}

// The page opens the live link from the HTTP port, another port of the same
// name: an Origin naming this server on any port is its own page. "null"
// and every other site are not. Browsers always send Origin here; tools
// that send none are let in.
bool WsSession::is_own_page(std::string_view origin) const {
    constexpr std::string_view SCHEME = "http://";
    if (!origin.starts_with(SCHEME)) return false;
    return names_.answers_to(origin.substr(SCHEME.size()));
}

// Answers the handshake with a JSON error and closes; the session never
// joins the clients.
void WsSession::refuse(unsigned status, std::string_view message) {
    refusal_ = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
    refusal_->set(http::field::server, std::string("Razorezi/") + std::string(VERSION));
    refusal_->set(http::field::content_type, "application/json");
    refusal_->set(http::field::connection, "close");
    refusal_->body() = "{\"error\": \"" + std::string(message) + "\"}";
    refusal_->prepare_payload();
    http::async_write(ws_.next_layer(), *refusal_, [self = shared_from_this()](beast::error_code, std::size_t) {
        beast::error_code ignored;
        self->ws_.next_layer().socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    });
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
