#pragma once

#include <cstdint>
#include <functional>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "platform/native_file.hpp"

namespace razorezi::platform {

// Sends `count` bytes of `file` from `offset` on `socket` without copying
// them through the program (sendfile on Linux, TransmitFile on Windows).
// Throws std::system_error when the peer goes or the file cannot be read,
// std::runtime_error when the file ends before `count` bytes. `sent` is
// called whenever some bytes have gone (a connection's sign of progress).
boost::asio::awaitable<void> send_file_range(boost::asio::ip::tcp::socket& socket, NativeFile file,
                                             std::uint64_t offset, std::uint64_t count,
                                             const std::function<void()>& sent = {});

}  // namespace razorezi::platform
