#include "platform/file_send.hpp"

#include <winsock2.h>
#include <mswsock.h>
#include <windows.h>

#include <stdexcept>
#include <system_error>

#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/windows/overlapped_ptr.hpp>

namespace razorezi::platform {

namespace {

// TransmitFile completes only once its whole step has gone, and a
// connection shows progress at each completion: 1 MiB steps let a client
// reading at 20 KB/s still show some well within the progress deadline.
constexpr std::uint64_t CHUNK = 1 << 20;

// One TransmitFile call of `size` bytes from `offset`, completed through the
// loop's I/O completion port; gives the bytes sent.
template <typename Handler>
void start_transmit(boost::asio::ip::tcp::socket& socket, HANDLE file, std::uint64_t offset, DWORD size,
                    Handler&& handler) {
    boost::asio::windows::overlapped_ptr overlapped(socket.get_executor(), std::forward<Handler>(handler));
    overlapped.get()->Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    overlapped.get()->OffsetHigh = static_cast<DWORD>(offset >> 32);
    const BOOL done = ::TransmitFile(socket.native_handle(), file, size, 0, overlapped.get(), nullptr, 0);
    const DWORD error = ::WSAGetLastError();
    if (!done && error != ERROR_IO_PENDING) {
        overlapped.complete(boost::system::error_code(static_cast<int>(error), boost::asio::error::get_system_category()),
                            0);
    } else {
        overlapped.release();
    }
}

}  // namespace

boost::asio::awaitable<void> send_file_range(boost::asio::ip::tcp::socket& socket, NativeFile file,
                                             std::uint64_t offset, std::uint64_t count,
                                             const std::function<void()>& on_sent) {
    while (count > 0) {
        const auto step = static_cast<DWORD>(count < CHUNK ? count : CHUNK);
        const std::size_t sent = co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                                                      void(boost::system::error_code, std::size_t)>(
            [&](auto handler) { start_transmit(socket, static_cast<HANDLE>(file), offset, step, std::move(handler)); },
            boost::asio::use_awaitable);
        if (sent == 0) throw std::runtime_error("file ended before its expected size");
        offset += sent;
        count -= sent;
        if (on_sent) on_sent();
    }
}

}  // namespace razorezi::platform
