/*
 * Keeps one accept outstanding on the loop: each accepted socket goes to a new session and the
 * next accept starts, while a failed one is retried after a pause. close() ends this chain. The
 * pending handlers hold a shared_ptr to the listener, so a shared_ptr must own it before run() is
 * called.
 */
#include "notify/ws_listener.hpp"

#include <chrono>

#include "notify/ws_session.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace {

// After a failed accept (out of descriptors, say) the listener waits this
// long before trying again instead of spinning.
constexpr auto ACCEPT_RETRY_PAUSE = std::chrono::milliseconds(100);

}  // namespace

WsListener::WsListener(boost::asio::io_context& loop, const boost::asio::ip::tcp::endpoint& endpoint,
                       WsClients& clients, const ServerNames& names, ClientLedger& ledger,
                       const HubAdmission& admission, std::shared_ptr<const secure::ServerIdentity> secure)
    : loop_(loop),
      acceptor_(loop),
      pause_(loop),
      clients_(clients),
      names_(names),
      ledger_(ledger),
      admission_(admission),
      secure_(std::move(secure)) {
    acceptor_.open(endpoint.protocol());
    // Has to be set before bind() to count for it.
    acceptor_.set_option(boost::asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(boost::asio::socket_base::max_listen_connections);
}

void WsListener::accept_next() {
    acceptor_.async_accept(loop_, [self = shared_from_this()](const boost::system::error_code& ec,
                                                             boost::asio::ip::tcp::socket socket) {
        self->on_accept(ec, std::move(socket));
    });
}

void WsListener::close() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    pause_.cancel();
}

void WsListener::on_accept(const boost::system::error_code& ec, boost::asio::ip::tcp::socket socket) {
    if (!ec) {
        // Nothing here keeps the session; the handlers it starts in run() hold it alive.
        std::make_shared<WsSession>(std::move(socket), clients_, names_, ledger_, admission_, secure_)->run();
        return accept_next();
    }
    if (ec == boost::asio::error::operation_aborted || !acceptor_.is_open()) return;
    log_line(LogStream::diagnostics, "WebSocket hub: accept failed: " + ec.message());
    pause_.expires_after(ACCEPT_RETRY_PAUSE);
    // The wait's error can be ignored: when close() cancels the pause, the new accept fails on the
    // closed acceptor and on_accept() returns at its is_open() check.
    pause_.async_wait([self = shared_from_this()](const boost::system::error_code&) { self->accept_next(); });
}

}  // namespace razorezi
