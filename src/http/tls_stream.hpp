#pragma once

#include <boost/asio/ip/tcp.hpp>

#include "http/tls_socket.hpp"

namespace razorezi {

// A connection served over TLS: the TLS layer over the connection's
// socket, which stays the connection's own (its deadlines and registries
// hold it).
using TlsStream = TlsSocket;

inline boost::asio::ip::tcp::socket& socket_of(boost::asio::ip::tcp::socket& socket) { return socket; }
inline boost::asio::ip::tcp::socket& socket_of(TlsStream& stream) { return stream.next_layer(); }

}  // namespace razorezi
