#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>

namespace razorezi {

// A connection served over TLS: the stream over the connection's socket,
// which stays the connection's own (its deadlines and registries hold it).
using TlsStream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket&>;

inline boost::asio::ip::tcp::socket& socket_of(boost::asio::ip::tcp::socket& socket) { return socket; }
inline boost::asio::ip::tcp::socket& socket_of(TlsStream& stream) { return stream.next_layer(); }

}  // namespace razorezi
