#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "secure/openssl_handles.hpp"

namespace razorezi::secure {

// A server certificate with its own key, as PEM text for a TLS context.
struct IssuedCertificate {
    std::string certificate_pem;  // the certificate, then the authority's: the chain a client is sent
    std::string key_pem;
    std::chrono::system_clock::time_point expires;
    std::vector<std::string> addresses;  // the IP names it holds
    std::vector<std::string> dns_names;  // the DNS names it holds
};

// The computer's own certificate authority: an ECDSA P-256 key and a
// self-signed certificate allowed to sign server certificates only, and
// only for local names (the private, shared, link-local and loopback
// address ranges, ".local", "localhost" and the computer's own name), so
// that its key, if stolen, vouches for nothing on the internet.
class CertificateAuthority {
public:
    // The file names in the configuration folder.
    static constexpr const char* KEY_FILE = "ca-key.pem";
    static constexpr const char* CERTIFICATE_FILE = "ca.crt";

    // The authority kept in `folder`, made there when it holds none yet
    // (the key sealed for this user, both files owner-only). nullopt with
    // `failure` said when it cannot be read, is damaged or cannot be made.
    static std::optional<CertificateAuthority> open_or_make(const std::filesystem::path& folder,
                                                            const std::string& computer_name, std::string& failure);

    // A fresh authority, kept nowhere (tests; open_or_make stores one).
    static std::optional<CertificateAuthority> make(const std::string& computer_name, std::string& failure);

    // "AB:CD:..." : the SHA-256 of the certificate's DER form, for a person to compare.
    std::string fingerprint() const;
    std::string der() const;
    std::string pem() const;
    std::string key_pem() const;

    // Whether the authority may vouch for the DNS name `name` (lower case).
    bool permits_name(const std::string& name) const;

    // A server certificate for `addresses` and `dns_names`, valid from a
    // little before now for SERVER_VALIDITY. Names the authority may not
    // vouch for are left out. nullopt with `failure` said when OpenSSL fails.
    std::optional<IssuedCertificate> issue_server(const std::vector<std::string>& addresses,
                                                  const std::vector<std::string>& dns_names,
                                                  std::string& failure) const;

private:
    CertificateAuthority(KeyHandle key, CertificateHandle certificate);

    KeyHandle key_;
    CertificateHandle certificate_;
    std::vector<std::string> permitted_names_;  // the DNS subtrees of its constraints, lower case
};

// How long a server certificate is valid: below the 825 days Apple's
// systems accept from a locally trusted authority.
inline constexpr std::chrono::hours SERVER_VALIDITY{24 * 800};

// A DNS name as a certificate may hold it: lower case, letters, digits,
// hyphens and dots only; empty when `name` is not one.
std::string certificate_dns_name(const std::string& name);

}  // namespace razorezi::secure
