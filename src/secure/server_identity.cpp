/*
 * Keeps one certificate and its TLS context as a pair, replaced together under the mutex once both
 * have been made.
 */
#include "secure/server_identity.hpp"

#include <algorithm>

#include "secure/tls_context.hpp"

namespace razorezi::secure {

namespace {

std::vector<std::string> sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

}  // namespace

// The fingerprint and DER text are read from the member, since the parameter has already been
// moved from. This relies on authority_ being declared first.
ServerIdentity::ServerIdentity(CertificateAuthority authority)
    : authority_(std::move(authority)), fingerprint_(authority_.fingerprint()), der_(authority_.der()) {}

bool ServerIdentity::refresh(const std::vector<std::string>& addresses, const std::vector<std::string>& dns_names,
                             std::chrono::system_clock::time_point now, std::string& failure) {
    auto wanted_addresses = sorted(addresses);
    auto wanted_names = sorted(dns_names);
    {
        std::lock_guard lock(mutex_);
        // Compares with the lists asked for, not those in the certificate: the authority may leave
        // names out, and comparing with its result would then renew on every call.
        const bool same = issued_ && wanted_addresses == asked_addresses_ && wanted_names == asked_names_;
        if (same && now + RENEW_BEFORE_END < issued_->expires) return false;
    }
    // Signing and context setup run without the lock, so readers of the current context do not
    // wait for them.
    auto issued = authority_.issue_server(wanted_addresses, wanted_names, failure);
    if (!issued) return false;
    auto context = make_tls_context(*issued, failure);
    if (!context) return false;
    std::lock_guard lock(mutex_);
    issued_ = std::move(issued);
    context_ = std::move(context);
    asked_addresses_ = std::move(wanted_addresses);
    asked_names_ = std::move(wanted_names);
    return true;
}

std::shared_ptr<boost::asio::ssl::context> ServerIdentity::context() const {
    std::lock_guard lock(mutex_);
    return context_;
}

std::optional<IssuedCertificate> ServerIdentity::certificate() const {
    std::lock_guard lock(mutex_);
    return issued_;
}

}  // namespace razorezi::secure
