#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>

namespace razorezi {

inline constexpr std::string_view REFRESH_UPLOAD = R"({"event": "refresh", "reason": "upload"})";
inline constexpr std::string_view REFRESH_DELETE = R"({"event": "refresh", "reason": "delete"})";
inline constexpr std::string_view REFRESH_BULK_DELETE = R"({"event": "refresh", "reason": "bulk-delete"})";

// The hub thread's body: serves WebSocket connections on host:port until
// the process ends. A port that cannot be bound is reported on the error
// stream and the function returns.
void start_ws_thread(std::string host, int port);

// Hands a refresh event to the hub thread for every open connection; returns
// at once and never blocks the caller.
void ws_broadcast(std::string_view message);

// On the hub thread: serves one accepted connection until it closes.
void ws_handler(boost::asio::ip::tcp::socket socket);

// On the hub thread: sends one message to every connection open right now.
void _do_broadcast(const std::shared_ptr<const std::string>& message);

}  // namespace razorezi
