#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace razorezi::platform {

// Sets, on an open acceptor before it binds, how its port is held: on POSIX
// systems the port can be bound again at once after a restart while old
// connections linger (SO_REUSEADDR); on Windows no other program can bind
// the same port over it (SO_EXCLUSIVEADDRUSE: Windows' SO_REUSEADDR would
// let one take it over).
void prepare_listener(boost::asio::ip::tcp::acceptor& acceptor);

}  // namespace razorezi::platform
