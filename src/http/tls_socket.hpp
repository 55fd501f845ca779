#pragma once

#include <boost/asio/append.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <openssl/ssl.h>

namespace razorezi {

// A TLS connection straight over the connection's socket: OpenSSL reads and
// writes the socket itself (no buffers of the stream's own between them),
// so an idle connection holds little beyond the socket, and the kernel's
// TLS can take over where the system offers it. An AsyncReadStream and
// AsyncWriteStream for Beast and Asio; one read and one write at a time,
// never both at once.
class TlsSocket {
public:
    using executor_type = boost::asio::ip::tcp::socket::executor_type;

    // The socket stays the caller's and must outlive this.
    TlsSocket(boost::asio::ip::tcp::socket& socket, boost::asio::ssl::context& context);
    TlsSocket(const TlsSocket&) = delete;
    TlsSocket& operator=(const TlsSocket&) = delete;
    ~TlsSocket();

    executor_type get_executor() { return socket_.get_executor(); }
    boost::asio::ip::tcp::socket& next_layer() { return socket_; }
    SSL* native_handle() { return ssl_; }
    bool valid() const { return ssl_ != nullptr; }

    // Whether the kernel encrypts what this connection sends.
    bool kernel_sends() const;

    // One step of OpenSSL's work: 1 when done, else the SSL_get_error value.
    int handshake_step();
    int read_step(void* data, std::size_t size, std::size_t& done);
    int write_step(const void* data, std::size_t size, std::size_t& done);
    // Sends close_notify once, without waiting for the peer's.
    void announce_close();

    template <class Token>
    auto async_handshake(Token&& token) {
        return run(token, [this](void*, std::size_t, std::size_t& done) {
            done = 0;
            return handshake_step();
        }, nullptr, 0);
    }

    template <class MutableBuffers, class Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token) {
        const boost::asio::mutable_buffer first = first_of(buffers);
        return run(token, [this](void* data, std::size_t size, std::size_t& done) {
            return read_step(data, size, done);
        }, first.data(), first.size());
    }

    template <class ConstBuffers, class Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token) {
        const boost::asio::const_buffer first = first_of(buffers);
        return run(token, [this](void* data, std::size_t size, std::size_t& done) {
            return write_step(data, size, done);
        }, const_cast<void*>(first.data()), first.size());
    }

    // The error a step's SSL_get_error value comes to (none for 1).
    boost::system::error_code error_of(int step) const;

private:
    template <class Buffers>
    static auto first_of(const Buffers& buffers) {
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
             ++it) {
            if (it->size() > 0) return *it;
        }
        return *boost::asio::buffer_sequence_begin(buffers);
    }

    // Repeats `step` until it is done or fails, waiting on the socket for
    // what OpenSSL wants; completes with the bytes it moved. Never
    // completes inside the call that starts it.
    template <class Token, class Step>
    auto run(Token& token, Step step, void* data, std::size_t size) {
        return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
            [this, step, data, size, started = false](auto& self, boost::system::error_code ec = {},
                                                      std::size_t posted = NOT_POSTED) mutable {
                if (posted != NOT_POSTED) return self.complete(ec, posted);
                const bool first = !started;
                started = true;
                if (ec) return self.complete(ec, 0);
                std::size_t done = 0;
                const int result = (size == 0 && data != nullptr) ? 1 : step(data, size, done);
                if (result == SSL_ERROR_WANT_READ)
                    return socket_.async_wait(boost::asio::ip::tcp::socket::wait_read, std::move(self));
                if (result == SSL_ERROR_WANT_WRITE)
                    return socket_.async_wait(boost::asio::ip::tcp::socket::wait_write, std::move(self));
                const boost::system::error_code outcome = error_of(result);
                if (first) {
                    return boost::asio::post(socket_.get_executor(),
                                             boost::asio::append(std::move(self), outcome, done));
                }
                self.complete(outcome, done);
            },
            token, socket_);
    }

    // Marks a call that is not the deferred completion of an earlier one.
    static constexpr std::size_t NOT_POSTED = static_cast<std::size_t>(-1);

    int step_result(int returned);

    boost::asio::ip::tcp::socket& socket_;
    SSL* ssl_ = nullptr;
    int last_errno_ = 0;  // of the last step that failed in a system call
};

}  // namespace razorezi
