#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "http/exchange.hpp"
#include "store/unique_fd.hpp"

namespace razorezi {

// Serves one exchange; called on the connection's own thread.
using RequestHandler = std::function<void(Exchange&)>;

// A threaded HTTP server: one accept thread, one detached thread per
// connection, one request per connection.
class HttpServer {
public:
    // Binds host:port with the address-reuse option and listens.
    // Throws std::system_error when the port cannot be bound.
    HttpServer(const std::string& host, int port, RequestHandler handler);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    ~HttpServer();

    // Runs the accept loop on a thread of its own.
    void start();
    // Stops accepting and returns once the accept loop has ended.
    void shutdown();

    int port() const { return port_; }

private:
    void accept_loop();
    void serve(int client_fd);

    UniqueFd listener_;
    UniqueFd wake_;  // eventfd that interrupts the accept loop
    int port_ = 0;
    RequestHandler handler_;
    // Hosts the sockets (never run); shared so that connections outliving the server stay valid.
    std::shared_ptr<boost::asio::io_context> io_ = std::make_shared<boost::asio::io_context>();
    std::thread accept_thread_;
    std::atomic<bool> stopping_{false};
};

}  // namespace razorezi
