#include "platform/listener.hpp"

#include <fcntl.h>

namespace razorezi::platform {

void prepare_listener(boost::asio::ip::tcp::acceptor& acceptor) {
    // A browser started from here must not inherit the listening socket.
    ::fcntl(acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
    boost::system::error_code ignored;
    acceptor.set_option(boost::asio::socket_base::reuse_address(true), ignored);
}

}  // namespace razorezi::platform
