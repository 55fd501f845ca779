#include "http/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>
#include <iostream>
#include <system_error>

#include "http/connection.hpp"
#include "store/unique_fd.hpp"

namespace razorezi {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::use_awaitable;

namespace {

// Descriptors kept free for what requests open besides their sockets
// (files, folders, temporary archives) and for the notification hub.
constexpr std::size_t DESCRIPTOR_RESERVE = 128;
// A connection that has not sent a whole request head in this time is
// closed; one that is sending or receiving a body is never timed out.
constexpr auto HEAD_DEADLINE = std::chrono::seconds(60);
constexpr auto SWEEP_EVERY = std::chrono::seconds(5);
// After running out of descriptors, accepting waits this long.
constexpr auto ACCEPT_BACKOFF = std::chrono::milliseconds(50);
constexpr std::size_t WORKERS = 8;

UniqueFd bind_listener(const std::string& host, int port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) throw std::system_error(errno, std::generic_category(), "socket");
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        throw std::system_error(EINVAL, std::generic_category(), "bad listen address " + host);
    }
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        throw std::system_error(errno, std::generic_category(), "[Errno " + std::to_string(errno) + "] bind");
    }
    if (::listen(fd.get(), SOMAXCONN) != 0) throw std::system_error(errno, std::generic_category(), "listen");
    return fd;
}

std::size_t loop_count() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8); }

}  // namespace

struct HttpServer::Loop {
    IdleConnections idle;  // touched only on this loop's thread; outlives the connections
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
    std::thread thread;
};

std::size_t raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20 : static_cast<std::size_t>(limit.rlim_cur);
}

HttpServer::HttpServer(const std::string& host, int port, std::shared_ptr<const Share> share)
    : share_(std::move(share)), pool_(WORKERS), acceptor_(pool_) {
    for (std::size_t i = 0; i < loop_count(); ++i) loops_.push_back(std::make_unique<Loop>());
    UniqueFd listener = bind_listener(host, port);
    acceptor_ = tcp::acceptor(loops_[0]->context);
    acceptor_.assign(tcp::v4(), listener.release());
    port_ = acceptor_.local_endpoint().port();
    const std::size_t limit = raise_descriptor_limit();
    max_connections_ = limit > 2 * DESCRIPTOR_RESERVE ? limit - DESCRIPTOR_RESERVE : limit / 2;
}

HttpServer::~HttpServer() { shutdown(); }

void HttpServer::start() {
    if (started_) return;
    started_ = true;
    asio::co_spawn(loops_[0]->context, accept_loop(), asio::detached);
    for (auto& loop : loops_) {
        asio::co_spawn(loop->context, sweep_idle(*loop), asio::detached);
        loop->thread = std::thread([&context = loop->context] { context.run(); });
    }
}

void HttpServer::shutdown() {
    if (stopped_) return;
    stopped_ = true;
    asio::post(loops_[0]->context, [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    });
    for (auto& loop : loops_) loop->context.stop();
    for (auto& loop : loops_) {
        if (loop->thread.joinable()) loop->thread.join();
    }
    boost::system::error_code ignored;
    acceptor_.close(ignored);  // the loops have stopped: no other thread touches it now
    pool_.join();
}

// Gives up the oldest connections still waiting for a head, one per loop,
// to keep descriptors free for the connections that are doing something.
void HttpServer::make_room() {
    for (auto& loop : loops_) {
        asio::post(loop->context, [&idle = loop->idle] { idle.shed_oldest(1); });
    }
}

asio::awaitable<void> HttpServer::accept_loop() {
    asio::steady_timer backoff(loops_[0]->context);
    for (;;) {
        Loop& loop = *loops_[next_loop_++ % loops_.size()];
        boost::system::error_code ec;
        tcp::socket socket = co_await acceptor_.async_accept(loop.context, asio::redirect_error(use_awaitable, ec));
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
        if (ec) {
            // Out of descriptors (or another shortage): make room and wait a
            // moment rather than spin on a listener that stays readable.
            if (ec == asio::error::no_descriptors || ec.value() == ENFILE) make_room();
            backoff.expires_after(ACCEPT_BACKOFF);
            co_await backoff.async_wait(asio::redirect_error(use_awaitable, ec));
            continue;
        }
        if (++open_connections_ > max_connections_) make_room();
        ConnectionEnv env{share_, pin_throttle_, &pool_, &loop.idle};
        asio::co_spawn(loop.context, serve_connection(std::move(socket), std::move(env)),
                       [this](std::exception_ptr) { --open_connections_; });
    }
}

asio::awaitable<void> HttpServer::sweep_idle(Loop& loop) {
    asio::steady_timer timer(loop.context);
    for (;;) {
        timer.expires_after(SWEEP_EVERY);
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
        if (ec) co_return;
        loop.idle.close_waiting_since(IdleConnections::Clock::now() - HEAD_DEADLINE);
    }
}

}  // namespace razorezi
