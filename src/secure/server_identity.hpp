#pragma once

#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "secure/certificate_authority.hpp"

namespace razorezi::secure {

// The server's TLS identity: the computer's authority and the certificate
// it signed for the names and addresses the server goes by now, made again
// when those change or when it nears its end, while connections keep
// being served (each holds the context it began with). Safe to use from
// any thread.
class ServerIdentity {
public:
    // How long before its end a certificate is replaced.
    static constexpr std::chrono::hours RENEW_BEFORE_END{24 * 30};

    explicit ServerIdentity(CertificateAuthority authority);

    // Makes the certificate again when `addresses` or `dns_names` hold a
    // name the one in use lacks (or lost one), or when it ends within
    // RENEW_BEFORE_END of `now`. Gives whether it was made again; false
    // with `failure` said when that failed (the old one stays in use).
    bool refresh(const std::vector<std::string>& addresses, const std::vector<std::string>& dns_names,
                 std::chrono::system_clock::time_point now, std::string& failure);

    // The context new connections take; nullptr before the first refresh.
    std::shared_ptr<boost::asio::ssl::context> context() const;
    // The certificate in use (empty before the first refresh).
    std::optional<IssuedCertificate> certificate() const;

    const CertificateAuthority& authority() const { return authority_; }
    // The authority's fingerprint, as the trust page, the console and the
    // launcher show it.
    const std::string& fingerprint() const { return fingerprint_; }
    // The authority's certificate in DER form, as /trust/ca.crt gives it.
    const std::string& authority_der() const { return der_; }

private:
    CertificateAuthority authority_;
    std::string fingerprint_;
    std::string der_;
    mutable std::mutex mutex_;
    std::shared_ptr<boost::asio::ssl::context> context_;
    std::optional<IssuedCertificate> issued_;
    std::vector<std::string> asked_addresses_;
    std::vector<std::string> asked_names_;
};

}  // namespace razorezi::secure
