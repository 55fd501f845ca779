#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/connection_registry.hpp"
#include "http/pin_throttle.hpp"
#include "store/share.hpp"

namespace razorezi {

// The HTTP server: a few event loops (one thread each) serve every
// connection without a thread of its own, and a small worker pool runs the
// endpoints that block. One request per connection.
class HttpServer {
public:
    // Binds host:port with the address-reuse option and listens.
    // Throws std::system_error when the port cannot be bound.
    HttpServer(const std::string& host, int port, std::shared_ptr<const Share> share);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    ~HttpServer();

    // Starts the loops and the accept loop.
    void start();
    // Stops accepting and serving; returns once every thread has ended.
    void shutdown();

    int port() const { return port_; }

private:
    struct Loop;

    boost::asio::awaitable<void> accept_loop();
    boost::asio::awaitable<void> sweep_idle(Loop& loop);
    void make_room();

    std::shared_ptr<const Share> share_;
    std::shared_ptr<PinThrottle> pin_throttle_ = std::make_shared<PinThrottle>();  // one per server
    std::vector<std::unique_ptr<Loop>> loops_;
    boost::asio::thread_pool pool_;
    boost::asio::ip::tcp::acceptor acceptor_;
    int port_ = 0;
    std::size_t max_connections_ = 0;
    std::atomic<std::size_t> open_connections_{0};
    std::size_t next_loop_ = 0;
    bool started_ = false;
    bool stopped_ = false;
};

// Raises the soft limit on open descriptors to the hard limit; gives the
// limit now in force.
std::size_t raise_descriptor_limit();

}  // namespace razorezi
