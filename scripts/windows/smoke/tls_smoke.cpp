// Runs under wine against the cross-built prefix: OpenSSL's TLS through
// Boost.Asio's SSL stream, as the server serves it. A P-256 key and a
// certificate for 127.0.0.1 made in memory; a loopback server; clients that
// must verify it, resume their session from a ticket, and be refused when
// they offer TLS 1.1 at most or do not trust the certificate.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using asio::ip::tcp;

// A plain int is enough because check is called on the main thread only; serve reports nothing
// itself.
int failed = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) ++failed;
}

// Each pointer carries its OpenSSL free function as deleter, which has to be named even while the
// pointer is empty.
struct Credentials {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> certificate{nullptr, X509_free};
};

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the extension made here is still ours to free.
void add_extension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A self-signed certificate for 127.0.0.1, its own authority.
Credentials make_credentials() {
    Credentials made;
    made.key.reset(EVP_EC_gen("P-256"));
    made.certificate.reset(X509_new());
    X509* certificate = made.certificate.get();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Validity starts a minute in the past, so a handshake right after creation does not fall
    // before it, and ends in an hour.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("tls smoke"), -1,
                               -1, 0);
    X509_set_issuer_name(certificate, name);
    X509_set_pubkey(certificate, made.key.get());
    add_extension(certificate, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    add_extension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign");
    // The client's address check matches this entry; the common name "tls smoke" would not satisfy
    // it.
    add_extension(certificate, NID_subject_alt_name, "IP:127.0.0.1");
    // The signature covers all the fields set above, so it comes last; a later change would
    // invalidate it.
    X509_sign(certificate, made.key.get(), EVP_sha256());
    return made;
}

// Answers "pong" to each "ping", one connection after another, until told
// to stop; handshakes it refuses end the connection and nothing more.
void serve(tcp::acceptor& acceptor, ssl::context& context, int connections) {
    // The count must equal the number of visits main makes. With a higher one the last accept
    // would block and the join in main would never return; with a lower one a visit would wait for
    // a handshake nobody answers.
    for (int i = 0; i < connections; ++i) {
        tcp::socket socket(acceptor.get_executor());
        acceptor.accept(socket);
        ssl::stream<tcp::socket&> stream(socket, context);
        boost::system::error_code error;
        stream.handshake(ssl::stream_base::server, error);
        // A refused handshake still uses up one of the counted connections.
        if (error) continue;
        char ping[4];
        asio::read(stream, asio::buffer(ping), error);
        if (!error) asio::write(stream, asio::buffer("pong", 4), error);
        stream.shutdown(error);
    }
}

// The defaults describe a failed handshake, which is what visit returns early with, session still
// null.
struct Visit {
    bool handshake = false;
    bool answered = false;
    bool resumed = false;
    std::string version;
    SSL_SESSION* session = nullptr;  // the ticket to come back with, owned by the caller
};

Visit visit(ssl::context& context, const tcp::endpoint& server, SSL_SESSION* resume) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(server);
    ssl::stream<tcp::socket&> stream(socket, context);
    // Trusting the chain alone would accept the certificate for any address; this ties it to
    // 127.0.0.1. Like the session below, it must be set before the handshake.
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(stream.native_handle()), "127.0.0.1");
    if (resume != nullptr) SSL_set_session(stream.native_handle(), resume);
    Visit seen;
    boost::system::error_code error;
    stream.handshake(ssl::stream_base::client, error);
    if (error) return seen;
    seen.handshake = true;
    seen.version = SSL_get_version(stream.native_handle());
    asio::write(stream, asio::buffer("ping", 4), error);
    char pong[4] = {};
    if (!error) asio::read(stream, asio::buffer(pong), error);
    seen.answered = !error && std::string(pong, 4) == "pong";
    seen.resumed = SSL_session_reused(stream.native_handle()) == 1;
    // Read after the answer, since a TLS 1.3 session taken straight after the handshake may not
    // have its ticket yet. SSL_get1_session adds a reference, so the session outlives this stream.
    seen.session = SSL_get1_session(stream.native_handle());  // TLS 1.3: the ticket came with the answer
    stream.shutdown(error);
    return seen;
}

}  // namespace

int main() {
    const Credentials credentials = make_credentials();
    check(credentials.key && credentials.certificate, "P-256 key and certificate made");

    ssl::context server_context(ssl::context::tls_server);
    SSL_CTX* server = server_context.native_handle();
    // This minimum is what turns the old_only client away.
    SSL_CTX_set_min_proto_version(server, TLS1_2_VERSION);
    SSL_CTX_set_options(server, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    SSL_CTX_use_certificate(server, credentials.certificate.get());
    SSL_CTX_use_PrivateKey(server, credentials.key.get());

    ssl::context trusting(ssl::context::tls_client);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(trusting.native_handle()), credentials.certificate.get());
    trusting.set_verify_mode(ssl::verify_peer);
    ssl::context old_only(ssl::context::tls_client);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(old_only.native_handle()), credentials.certificate.get());
    // At higher security levels OpenSSL 3 itself rules out TLS 1.0 and 1.1, and the client would
    // fail before the server had a chance to refuse it.
    SSL_CTX_set_security_level(old_only.native_handle(), 0);
    SSL_CTX_set_min_proto_version(old_only.native_handle(), TLS1_VERSION);
    SSL_CTX_set_max_proto_version(old_only.native_handle(), TLS1_1_VERSION);
    old_only.set_verify_mode(ssl::verify_peer);
    // No certificate is added to this store, so verification of the self-signed one has to fail.
    ssl::context stranger(ssl::context::tls_client);
    stranger.set_verify_mode(ssl::verify_peer);

    asio::io_context io;
    // Port 0 lets the system pick a free port, read back below. The acceptor is listening before
    // the thread starts, so the first visit cannot come too early.
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const tcp::endpoint address = acceptor.local_endpoint();
    // Four matches the visits below: first, again, old_only and stranger. They share
    // server_context, which holds the ticket keys that resumption depends on.
    std::thread server_thread([&] { serve(acceptor, server_context, 4); });

    const Visit first = visit(trusting, address, nullptr);
    check(first.handshake && first.answered, "a trusting client is served (" + first.version + ")");
    check(first.version == "TLSv1.3", "TLS 1.3 is chosen");
    const Visit again = visit(trusting, address, first.session);
    check(again.handshake && again.answered && again.resumed, "the second visit resumes its session");
    check(!visit(old_only, address, nullptr).handshake, "TLS 1.0 and 1.1 are refused");
    check(!visit(stranger, address, nullptr).handshake, "a client without the certificate refuses it");
    // These give back the references taken in visit; SSL_SESSION_free ignores null, so a failed
    // visit needs no special case.
    SSL_SESSION_free(first.session);
    SSL_SESSION_free(again.session);
    // The thread uses acceptor and server_context by reference, so it must end before main
    // destroys them.
    server_thread.join();
    std::printf("%s\n", failed == 0 ? "tls smoke: all passed" : "tls smoke: FAILED");
    return failed == 0 ? 0 : 1;
}
