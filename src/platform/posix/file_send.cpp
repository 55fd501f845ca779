/*
 * Sends a range of a file over a TCP socket through sendfile, so the bytes never pass through a
 * buffer of the program. The coroutine sends until the socket takes no more, suspends until it can
 * be written again, and ends once count reaches 0.
 */
#include "platform/file_send.hpp"

#include <sys/sendfile.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <boost/asio/use_awaitable.hpp>

namespace razorezi::platform {

namespace {

// One sendfile call sends at most this much, so that one download never
// holds the loop for long.
constexpr std::uint64_t CHUNK = 1 << 30;

}  // namespace

boost::asio::awaitable<void> send_file_range(boost::asio::ip::tcp::socket& socket, NativeFile file,
                                             std::uint64_t offset, std::uint64_t count,
                                             const std::function<void()>& on_sent) {
    // Without this, sendfile could block the loop's thread instead of returning EAGAIN.
    socket.non_blocking(true);
    auto position = static_cast<off_t>(offset);
    while (count > 0) {
        const auto step = static_cast<std::size_t>(count < CHUNK ? count : CHUNK);
        // The kernel advances position by what it sent and leaves the file's own offset alone.
        const ssize_t sent = ::sendfile(socket.native_handle(), file, &position, step);
        if (sent > 0) {
            count -= static_cast<std::uint64_t>(sent);
            if (on_sent) on_sent();
        } else if (sent == 0) {
            throw std::runtime_error("file ended before its expected size");
        } else if (errno == EAGAIN) {
            co_await socket.async_wait(boost::asio::ip::tcp::socket::wait_write, boost::asio::use_awaitable);
        } else if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "sendfile");
        }
    }
}

}  // namespace razorezi::platform
