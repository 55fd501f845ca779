#pragma once

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

#include "secure/certificate_authority.hpp"

namespace razorezi::secure {

// A server TLS context for `issued`: TLS 1.2 and 1.3 only, ECDHE key
// exchange with AEAD ciphers only, no compression, no renegotiation,
// session tickets on (a page that opens a connection per thumbnail resumes
// instead of paying a full handshake each time), kernel TLS asked for
// where the system has it. nullptr with `failure` said when OpenSSL
// refuses the certificate or a setting.
std::shared_ptr<boost::asio::ssl::context> make_tls_context(const IssuedCertificate& issued, std::string& failure);

}  // namespace razorezi::secure
