#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>

#include "http/connections_awaiting_head.hpp"
#include "endpoints/endpoint_services.hpp"
#include "http/progress_watch.hpp"

namespace razorezi {

// What the connections of one event loop share.
struct ConnectionEnv {
    const EndpointServices* services = nullptr;
    ConnectionsAwaitingHead* awaiting_head = nullptr;  // this loop's connections still waiting for a head
    ProgressWatches* watches = nullptr;                // this loop's connections, by when they last moved a byte
};

// Serves one connection: one request, one reply, then the connection closes.
// Runs on the event loop that owns the socket; endpoints that block run on
// their worker threads meanwhile (the pool, pictures or archives).
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket, ConnectionEnv env);

}  // namespace razorezi
