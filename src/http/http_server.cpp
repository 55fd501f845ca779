#include "http/http_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "http/connection.hpp"
#include "platform/listener.hpp"
#include "platform/process.hpp"
#include "text/decimal.hpp"
#include "uploads/tus/upload_registry.hpp"

namespace razorezi {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::use_awaitable;

namespace {

// Descriptors kept free for what requests open besides their sockets
// (files, folders, temporary archives), for the notification hub, and for
// the staging file each open resumable upload keeps open between its
// requests (at most OPEN_UPLOADS_TOTAL).
constexpr std::size_t DESCRIPTOR_RESERVE = 128 + OPEN_UPLOADS_TOTAL;
// A connection that has not sent a whole request head in this time (its
// TLS handshake included) is closed.
constexpr auto HEAD_DEADLINE = std::chrono::seconds(60);
// A connection past its head that waits on its peer and moves no byte in
// either direction for this long is closed (nginx's client_body_timeout and
// send_timeout). A paused video stops reading once the player's buffer is
// full; closed after a minute, the player asks for the rest with a new
// range request when it plays again.
constexpr auto PROGRESS_DEADLINE = std::chrono::seconds(60);
constexpr auto SWEEP_EVERY = std::chrono::seconds(5);
// After running out of descriptors, accepting waits this long.
constexpr auto ACCEPT_BACKOFF = std::chrono::milliseconds(50);

void bind_listener(tcp::acceptor& acceptor, const std::string& host, int port) {
    boost::system::error_code error;
    const auto address = asio::ip::make_address_v4(host, error);
    if (error) throw std::system_error(EINVAL, std::generic_category(), "bad listen address " + host);
    acceptor.open(tcp::v4());
    platform::prepare_listener(acceptor);
    acceptor.bind(tcp::endpoint(address, static_cast<unsigned short>(port)), error);
    if (error) {
        throw std::system_error(error.value(), std::system_category(),
                                "[Errno " + std::to_string(error.value()) + "] bind");
    }
    acceptor.listen(asio::socket_base::max_listen_connections);
}

}  // namespace

std::size_t connection_descriptors(std::size_t limit) {
    return limit > 2 * DESCRIPTOR_RESERVE ? limit - DESCRIPTOR_RESERVE : limit / 2;
}

std::chrono::seconds progress_deadline() {
    if (const auto seconds = positive_number_from_environment("RAZOREZI_PROGRESS_DEADLINE_SECONDS"))
        return std::chrono::seconds(*seconds);
    return PROGRESS_DEADLINE;
}

std::chrono::seconds head_deadline() {
    if (const auto seconds = positive_number_from_environment("RAZOREZI_HEAD_DEADLINE_SECONDS"))
        return std::chrono::seconds(*seconds);
    return HEAD_DEADLINE;
}

HttpServer::HttpServer(const std::string& host, int port, EndpointServices services, EventLoops& loops)
    : services_(std::move(services)), loops_(loops), progress_deadline_(progress_deadline()), head_deadline_(head_deadline()), acceptor_(std::in_place, loops.at(0)) {
    for (std::size_t i = 0; i < loops_.size(); ++i) {
        awaiting_head_.push_back(std::make_unique<ConnectionsAwaitingHead>());
        watches_.push_back(std::make_unique<ProgressWatches>());
    }
    bind_listener(*acceptor_, host, port);
    port_ = acceptor_->local_endpoint().port();
    const std::size_t limit = platform::raise_descriptor_limit();
    max_connections_ = connection_descriptors(limit);
}

HttpServer::~HttpServer() { release_listener(); }

void HttpServer::release_listener() {
    boost::system::error_code ignored;
    if (acceptor_) acceptor_->close(ignored);  // the loops have stopped: no other thread touches it now
    acceptor_.reset();
}

void HttpServer::start() {
    if (started_) return;
    started_ = true;
    asio::co_spawn(loops_.at(0), accept_loop(), [this](std::exception_ptr) { accept_ended_.set_value(); });
    for (std::size_t i = 0; i < loops_.size(); ++i) {
        asio::co_spawn(loops_.at(i), sweep(*awaiting_head_[i], *watches_[i]), asio::detached);
    }
}

void HttpServer::shutdown() {
    if (stopped_) return;
    stopped_ = true;
    if (!started_) return;
    asio::post(loops_.at(0), [this] {
        boost::system::error_code ignored;
        acceptor_->close(ignored);
    });
    // The loops may already have stopped (the process is ending): then the
    // accept loop never runs again and there is nothing to wait for.
    accept_ended_.get_future().wait_for(std::chrono::seconds(5));
}

// Gives up connections still waiting for a head, one per loop, those of
// the client holding the most first, to keep descriptors free for the
// connections that are doing something.
void HttpServer::make_room() {
    for (std::size_t i = 0; i < loops_.size(); ++i) {
        asio::post(loops_.at(i), [&awaiting = *awaiting_head_[i]] { awaiting.shed(1); });
    }
}

asio::awaitable<void> HttpServer::accept_loop() {
    asio::steady_timer backoff(loops_.at(0));
    for (;;) {
        const std::size_t index = next_loop_++ % loops_.size();
        asio::io_context& loop = loops_.at(index);
        boost::system::error_code ec;
        tcp::socket socket = co_await acceptor_->async_accept(loop, asio::redirect_error(use_awaitable, ec));
        if (ec == asio::error::operation_aborted || !acceptor_->is_open()) co_return;
        if (ec) {
            // Out of descriptors (or another shortage): make room and wait a
            // moment rather than spin on a listener that stays readable.
            if (ec == asio::error::no_descriptors || ec.value() == ENFILE) make_room();
            backoff.expires_after(ACCEPT_BACKOFF);
            co_await backoff.async_wait(asio::redirect_error(use_awaitable, ec));
            continue;
        }
        if (++open_connections_ > max_connections_) make_room();
        ConnectionEnv env{&services_, awaiting_head_[index].get(), watches_[index].get()};
        asio::co_spawn(loop, serve_connection(std::move(socket), std::move(env)),
                       [this](std::exception_ptr) { --open_connections_; });
    }
}

asio::awaitable<void> HttpServer::sweep(ConnectionsAwaitingHead& awaiting_head, ProgressWatches& watches) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    const auto every = std::min<std::chrono::steady_clock::duration>(
        {SWEEP_EVERY, progress_deadline_ / 2, head_deadline_ / 2});
    for (;;) {
        timer.expires_after(every);
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
        if (ec) co_return;
        const auto now = std::chrono::steady_clock::now();
        awaiting_head.close_waiting_since(now - head_deadline_);
        watches.close_stalled_since(now - progress_deadline_);
    }
}

}  // namespace razorezi
