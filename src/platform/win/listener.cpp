/*
 * Asks for exclusive use of the acceptor's port, which Windows honours only when set before bind;
 * a failure to set it is ignored.
 */
#include "platform/listener.hpp"

#include <winsock2.h>

#include <boost/asio/detail/socket_option.hpp>

namespace razorezi::platform {

void prepare_listener(boost::asio::ip::tcp::acceptor& acceptor) {
    using ExclusivePort = boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
    boost::system::error_code ignored;
    acceptor.set_option(ExclusivePort(true), ignored);
}

}  // namespace razorezi::platform
