#include "http/tls_socket.hpp"

#include <cerrno>
#include <openssl/bio.h>
#include <openssl/err.h>

namespace razorezi {

TlsSocket::TlsSocket(boost::asio::ip::tcp::socket& socket, boost::asio::ssl::context& context)
    : socket_(socket), ssl_(SSL_new(context.native_handle())) {
    if (!ssl_) return;
    boost::system::error_code ignored;
    socket_.non_blocking(true, ignored);
    if (SSL_set_fd(ssl_, static_cast<int>(socket_.native_handle())) != 1) {
        SSL_free(ssl_);
        ssl_ = nullptr;
        return;
    }
    SSL_set_accept_state(ssl_);
    SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
}

TlsSocket::~TlsSocket() {
    if (ssl_) SSL_free(ssl_);  // leaves the socket open: it is the caller's
}

bool TlsSocket::kernel_sends() const { return ssl_ && BIO_get_ktls_send(SSL_get_wbio(ssl_)); }

int TlsSocket::step_result(int returned) {
    if (returned == 1) return 1;
    const int error = SSL_get_error(ssl_, returned);
    last_errno_ = error == SSL_ERROR_SYSCALL ? errno : 0;
    return error;
}

int TlsSocket::handshake_step() {
    // A socket closed under the connection (its deadline passed) may have
    // given its descriptor number to another connection already.
    if (!ssl_ || !socket_.is_open()) return SSL_ERROR_SSL;
    ERR_clear_error();
    return step_result(SSL_do_handshake(ssl_));
}

int TlsSocket::read_step(void* data, std::size_t size, std::size_t& done) {
    // A socket closed under the connection (its deadline passed) may have
    // given its descriptor number to another connection already.
    if (!ssl_ || !socket_.is_open()) return SSL_ERROR_SSL;
    ERR_clear_error();
    return step_result(SSL_read_ex(ssl_, data, size, &done));
}

int TlsSocket::write_step(const void* data, std::size_t size, std::size_t& done) {
    // A socket closed under the connection (its deadline passed) may have
    // given its descriptor number to another connection already.
    if (!ssl_ || !socket_.is_open()) return SSL_ERROR_SSL;
    ERR_clear_error();
    return step_result(SSL_write_ex(ssl_, data, size, &done));
}

void TlsSocket::announce_close() {
    if (!ssl_ || !socket_.is_open() || !SSL_is_init_finished(ssl_)) return;
    ERR_clear_error();
    SSL_shutdown(ssl_);
    ERR_clear_error();
}

boost::system::error_code TlsSocket::error_of(int step) const {
    switch (step) {
        case 1: return {};
        case SSL_ERROR_ZERO_RETURN: return boost::asio::error::eof;
        case SSL_ERROR_SYSCALL:
            // A peer that closes without close_notify has ended its side all the same.
            if (last_errno_ == 0) return boost::asio::error::eof;
            return {last_errno_, boost::system::system_category()};
        default: {
            const unsigned long code = ERR_get_error();
            ERR_clear_error();
            if (code == 0) return boost::asio::error::connection_aborted;
            return {static_cast<int>(code), boost::asio::error::get_ssl_category()};
        }
    }
}

}  // namespace razorezi
