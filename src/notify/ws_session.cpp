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
#include <boost/beast/websocket/ssl.hpp>

#include "about/identity.hpp"
#include "net/server_names.hpp"
#include "notify/hub_admission.hpp"
#include "notify/ws_clients.hpp"
#include "secure/server_identity.hpp"

namespace razorezi {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

namespace {

namespace http = boost::beast::http;

// Clients send nothing but control frames; anything larger is refused.
constexpr std::size_t MAX_INCOMING_MESSAGE = 64 * 1024;
// Messages waiting for one connection at most: a page that reads this
// slowly is dropped, reconnects and is sent the current state afresh. The
// messages are shared by every connection, so this bounds what one slow
// reader keeps alive.
constexpr std::size_t MAX_QUEUED_MESSAGES = 64;
// A client has this long to send its opening handshake.
constexpr auto HANDSHAKE_TIME = std::chrono::seconds(30);
// An opening handshake is a request head; this bounds the bytes held for it.
constexpr std::size_t HANDSHAKE_LIMIT = 16 * 1024;
// The first byte of a TLS handshake record (a ClientHello).
constexpr unsigned char TLS_HANDSHAKE_RECORD = 0x16;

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
                     ClientLedger& ledger, const HubAdmission& admission,
                     std::shared_ptr<const secure::ServerIdentity> secure)
    : socket_(std::move(socket)), secure_(std::move(secure)), first_byte_wait_(socket_.get_executor()),
      inbox_(HANDSHAKE_LIMIT), clients_(clients), names_(names), ledger_(ledger), admission_(admission) {}

void WsSession::run() {
    if (!secure_) {
        ws_.emplace<PlainLink>(std::move(socket_));
        return read_handshake_request();
    }
    // The whole opening, TLS handshake included, has HANDSHAKE_TIME.
    first_byte_wait_.expires_after(HANDSHAKE_TIME);
    first_byte_wait_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec) return;
        beast::error_code ignored;
        self->socket_.close(ignored);
    });
    socket_.async_receive(boost::asio::buffer(&first_byte_, 1), boost::asio::ip::tcp::socket::message_peek,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_first_byte(ec); });
}

void WsSession::on_first_byte(beast::error_code ec) {
    first_byte_wait_.cancel();
    if (ec || !socket_.is_open()) return;
    if (first_byte_ != TLS_HANDSHAKE_RECORD) {
        ws_.emplace<PlainLink>(std::move(socket_));
        return read_handshake_request();
    }
    tls_context_ = secure_->context();
    if (!tls_context_) return;
    auto& link = ws_.emplace<TlsLink>(std::move(socket_), *tls_context_);
    beast::get_lowest_layer(link).expires_after(HANDSHAKE_TIME);
    link.next_layer().async_handshake(boost::asio::ssl::stream_base::server,
                                      [self = shared_from_this()](beast::error_code ec) { self->on_tls_handshake(ec); });
}

void WsSession::on_tls_handshake(beast::error_code ec) {
    if (ec) return;
    read_handshake_request();
}

void WsSession::read_handshake_request() {
    with_link([&](auto& link) {
        beast::get_lowest_layer(link).expires_after(HANDSHAKE_TIME);
        http::async_read(link.next_layer(), inbox_, handshake_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_handshake_request(ec); });
    });
}

void WsSession::on_handshake_request(beast::error_code ec) {
    if (ec) return;
    const auto host = field_of(handshake_, http::field::host);
    if (host && !names_.answers_to(*host)) return refuse(421, "This server does not answer to that host name");
    const auto origin = field_of(handshake_, http::field::origin);
    if (origin && !is_own_page(*origin)) return refuse(403, "Requests from other web sites are refused");
    if (secure_ && std::holds_alternative<PlainLink>(ws_)) {
        const std::string target(handshake_.target());
        const std::string authority = host ? std::string(*host) : std::string("localhost");
        return refuse(308, "The live link is served over wss", "https://" + authority + target);
    }
    if (!admission_.admits(field_of(handshake_, http::field::cookie))) return refuse(401, "Enter the PIN to open this share");
    boost::system::error_code peer_ec;
    boost::asio::ip::tcp::endpoint peer;
    with_link([&](auto& link) { peer = beast::get_lowest_layer(link).socket().remote_endpoint(peer_ec); });
    hold_ = ledger_.take(peer_ec ? std::string() : peer.address().to_string(), LIVE_LINK_DESCRIPTORS);
    if (!hold_) return refuse(503, "Too many connections from this address");
    inbox_ = beast::flat_buffer();
    with_link([&](auto& link) {
        beast::get_lowest_layer(link).expires_never();
        link.set_option(hub_timeouts());
        link.set_option(websocket::stream_base::decorator([](websocket::response_type& reply) {
            reply.set(beast::http::field::server, std::string("Razorezi/") + std::string(VERSION));
        }));
        link.read_message_max(MAX_INCOMING_MESSAGE);
        link.text(true);
        link.async_accept(handshake_, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
    });
}

// The page opens the live link from the HTTP port, another port of the same
// name: an Origin naming this server on any port is its own page. "null"
// and every other site are not. Browsers always send Origin here; tools
// that send none are let in.
bool WsSession::is_own_page(std::string_view origin) const {
    const std::string_view scheme = std::holds_alternative<TlsLink>(ws_) ? "https://" : "http://";
    if (!origin.starts_with(scheme)) return false;
    return names_.answers_to(origin.substr(scheme.size()));
}

// Answers the handshake with a JSON error and closes; the session never
// joins the clients.
void WsSession::refuse(unsigned status, std::string_view message, std::string_view location) {
    refusal_ = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
    refusal_->set(http::field::server, std::string("Razorezi/") + std::string(VERSION));
    refusal_->set(http::field::content_type, "application/json");
    refusal_->set(http::field::connection, "close");
    if (!location.empty()) refusal_->set(http::field::location, location);
    refusal_->body() = "{\"error\": \"" + std::string(message) + "\"}";
    refusal_->prepare_payload();
    with_link([&](auto& link) {
        http::async_write(link.next_layer(), *refusal_, [self = shared_from_this()](beast::error_code, std::size_t) {
            self->with_link([](auto& written) {
                beast::error_code ignored;
                beast::get_lowest_layer(written).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
            });
        });
    });
}

void WsSession::on_accept(beast::error_code ec) {
    if (ec) return;
    open_ = true;
    clients_.add(shared_from_this());
    // Taken after joining: a change made before is in it, one made after
    // comes as an event (a page may see a change both ways; never neither).
    if (auto welcome = clients_.welcome()) send(welcome);
    read_next();
}

void WsSession::read_next() {
    with_link([&](auto& link) {
        link.async_read(inbox_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
    });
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
    if (outbox_.size() >= MAX_QUEUED_MESSAGES) {
        with_link([](auto& link) {
            beast::error_code ignored;
            beast::get_lowest_layer(link).socket().close(ignored);
        });
        return leave();
    }
    outbox_.push_back(message);
    if (outbox_.size() == 1) write_next();
}

void WsSession::write_next() {
    with_link([&](auto& link) {
        link.async_write(boost::asio::buffer(*outbox_.front()),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_write(ec); });
    });
}

void WsSession::on_write(beast::error_code ec) {
    if (ec) {
        // The pending read ends with an error too once the socket is closed.
        with_link([](auto& link) {
            beast::error_code ignored;
            beast::get_lowest_layer(link).socket().close(ignored);
        });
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
