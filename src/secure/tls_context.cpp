#include "secure/tls_context.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/system/system_error.hpp>
#include <openssl/ssl.h>

namespace razorezi::secure {

namespace {

namespace ssl = boost::asio::ssl;

// TLS 1.2 suites: ECDHE with AES-GCM or ChaCha20-Poly1305 (TLS 1.3 has
// only such suites).
constexpr const char* TLS12_CIPHERS =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305";
// Sessions a client may resume by ticket within this many seconds: a
// visit, with room to spare.
constexpr long SESSION_SECONDS = 2 * 60 * 60;
// Session ids kept on the server for clients without tickets.
constexpr long SESSION_CACHE_ENTRIES = 4096;
constexpr unsigned char SESSION_ID_CONTEXT[] = "razorezi";

}  // namespace

std::shared_ptr<ssl::context> make_tls_context(const IssuedCertificate& issued, std::string& failure) {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    SSL_CTX* native = context->native_handle();
    try {
        context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                             ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::no_compression |
                             ssl::context::single_dh_use);
        SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_ENABLE_KTLS);
        SSL_CTX_clear_options(native, SSL_OP_NO_TICKET);
        if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1 ||
            SSL_CTX_set_cipher_list(native, TLS12_CIPHERS) != 1 ||
            SSL_CTX_set1_groups_list(native, "X25519:P-256") != 1 ||
            SSL_CTX_set_session_id_context(native, SESSION_ID_CONTEXT, sizeof SESSION_ID_CONTEXT - 1) != 1) {
            failure = "The TLS settings were refused";
            return nullptr;
        }
        // An idle connection (waiting for its head, say) holds no record buffers.
        SSL_CTX_set_mode(native, SSL_MODE_RELEASE_BUFFERS);
        SSL_CTX_set_timeout(native, SESSION_SECONDS);
        // One ticket per handshake: a page resumes with the latest one.
        SSL_CTX_set_num_tickets(native, 1);
        SSL_CTX_sess_set_cache_size(native, SESSION_CACHE_ENTRIES);
        SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_SERVER);
        context->use_certificate_chain(boost::asio::buffer(issued.certificate_pem));
        context->use_private_key(boost::asio::buffer(issued.key_pem), ssl::context::pem);
    } catch (const boost::system::system_error& error) {
        failure = std::string("The server's certificate was refused: ") + error.what();
        return nullptr;
    }
    return context;
}

}  // namespace razorezi::secure
