#pragma once

#include <atomic>
#include <chrono>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/connections_awaiting_head.hpp"
#include "endpoints/endpoint_services.hpp"
#include "http/progress_watch.hpp"
#include "net/event_loops.hpp"

namespace razorezi {

// The descriptors left for connections out of a table of `limit`, the rest
// kept for what requests open besides their sockets.
std::size_t connection_descriptors(std::size_t limit);

// How long a connection that waits on its peer may move no byte before it
// is closed: RAZOREZI_PROGRESS_DEADLINE_SECONDS when set, else 60 s.
std::chrono::seconds progress_deadline();

// How long a connection may take to send a whole request head, its TLS
// handshake included: RAZOREZI_HEAD_DEADLINE_SECONDS when set, else 60 s.
std::chrono::seconds head_deadline();

// The HTTP server: its connections are served on the shared event loops
// without a thread of their own, and the endpoints that block run on the
// workers of its services. One request per connection. The loops must have
// stopped before the server is destroyed; if they go first, the listener
// must have been released before them.
class HttpServer {
public:
    // Binds host:port with the address-reuse option and listens.
    // Throws std::system_error when the port cannot be bound.
    HttpServer(const std::string& host, int port, EndpointServices services, EventLoops& loops);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    ~HttpServer();

    // Starts accepting (the loops run the connections once they run).
    void start();
    // Stops accepting; returns once the accept loop has ended. Connections
    // already open end with the loops.
    void shutdown();
    // Ends the listening socket for good, once the loops have stopped: an I/O
    // object's end reaches into its loop (on Windows it takes a lock the
    // loop owns), so it must go before the loops do, while the server itself
    // outlives them for the work they still hold.
    void release_listener();

    int port() const { return port_; }

private:
    boost::asio::awaitable<void> accept_loop();
    boost::asio::awaitable<void> sweep(ConnectionsAwaitingHead& awaiting_head, ProgressWatches& watches);
    void make_room();

    EndpointServices services_;
    EventLoops& loops_;
    // One per loop, touched only on that loop's thread.
    std::vector<std::unique_ptr<ConnectionsAwaitingHead>> awaiting_head_;
    std::vector<std::unique_ptr<ProgressWatches>> watches_;
    std::chrono::seconds progress_deadline_;
    std::chrono::seconds head_deadline_;
    std::optional<boost::asio::ip::tcp::acceptor> acceptor_;
    int port_ = 0;
    std::size_t max_connections_ = 0;
    std::atomic<std::size_t> open_connections_{0};
    std::size_t next_loop_ = 0;
    std::promise<void> accept_ended_;
    bool started_ = false;
    bool stopped_ = false;
};

}  // namespace razorezi
