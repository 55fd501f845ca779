#include "secure/certificate_authority.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <system_error>

#include "platform/private_files.hpp"
#include "secure/local_ranges.hpp"

namespace razorezi::secure {

namespace {

namespace fs = std::filesystem;

// An authority a phone trusts for years: made once, kept between runs.
constexpr long AUTHORITY_VALIDITY_DAYS = 3650;
// Phones with a clock a little behind still accept a certificate just made.
constexpr long BACKDATE_SECONDS = 60 * 60;
// Random serial numbers of this many bytes (RFC 5280 allows up to 20).
constexpr std::size_t SERIAL_BYTES = 16;
constexpr const char* AUTHORITY_NAME = "Razorezi local authority";

std::string openssl_failure(const std::string& step) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return step + " failed";
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return step + " failed: " + text.data();
}

KeyHandle make_key() {
    return KeyHandle(EVP_EC_gen("P-256"));
}

bool set_random_serial(X509* certificate) {
    std::array<unsigned char, SERIAL_BYTES> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return false;
    bytes[0] &= 0x7f;  // positive
    bytes[0] |= 0x01;  // and never shorter than it says
    BIGNUM* number = BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr);
    if (!number) return false;
    const bool set = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) != nullptr;
    BN_free(number);
    return set;
}

bool set_common_name(X509* certificate, const std::string& name, bool also_issuer) {
    X509_NAME* subject = X509_get_subject_name(certificate);
    if (X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Razorezi"),
                                   -1, -1, 0) != 1)
        return false;
    if (X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(name.c_str()),
                                   -1, -1, 0) != 1)
        return false;
    return !also_issuer || X509_set_issuer_name(certificate, subject) == 1;
}

bool add_extension(X509* certificate, X509V3_CTX& context, int nid, const std::string& value) {
    X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, value.c_str());
    if (!extension) return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// The DNS names an authority made for `computer_name` may vouch for.
std::vector<std::string> local_names(const std::string& computer_name) {
    std::vector<std::string> names = {".local", "localhost"};
    if (const std::string own = certificate_dns_name(computer_name); !own.empty() && own != "localhost")
        names.push_back(own);
    return names;
}

std::string name_constraints(const std::vector<std::string>& names) {
    std::string value = "critical";
    for (const auto range : local_range_constraints()) value += ",permitted;" + std::string(range);
    for (const auto& name : names) value += ",permitted;DNS:" + name;
    return value;
}

bool set_validity(X509* certificate, long seconds) {
    return X509_gmtime_adj(X509_getm_notBefore(certificate), -BACKDATE_SECONDS) &&
           X509_gmtime_adj(X509_getm_notAfter(certificate), seconds);
}

std::string pem_of(X509* certificate) {
    BioHandle bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1) return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string pem_of(EVP_PKEY* key) {
    BioHandle bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

CertificateHandle certificate_of(const std::string& pem) {
    BioHandle bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return CertificateHandle(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

KeyHandle key_of(const std::string& pem) {
    BioHandle bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return KeyHandle(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// The DNS subtrees an authority's name constraints permit.
std::vector<std::string> permitted_dns_names(X509* certificate) {
    std::vector<std::string> names;
    auto* constraints =
        static_cast<NAME_CONSTRAINTS*>(X509_get_ext_d2i(certificate, NID_name_constraints, nullptr, nullptr));
    if (!constraints) return names;
    for (int i = 0; i < sk_GENERAL_SUBTREE_num(constraints->permittedSubtrees); ++i) {
        const GENERAL_SUBTREE* subtree = sk_GENERAL_SUBTREE_value(constraints->permittedSubtrees, i);
        if (subtree->base->type != GEN_DNS) continue;
        const ASN1_IA5STRING* text = subtree->base->d.dNSName;
        names.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                           static_cast<std::size_t>(ASN1_STRING_length(text)));
    }
    NAME_CONSTRAINTS_free(constraints);
    return names;
}

std::string without_zone(const std::string& address) { return address.substr(0, address.find('%')); }

std::string error_text(int code) { return std::generic_category().message(code); }

}  // namespace

std::string certificate_dns_name(const std::string& name) {
    std::string lower;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte) && c != '-' && c != '.') return {};
        lower += static_cast<char>(std::tolower(byte));
    }
    while (!lower.empty() && lower.back() == '.') lower.pop_back();
    if (lower.empty() || lower.front() == '.' || lower.find("..") != std::string::npos) return {};
    return lower;
}

CertificateAuthority::CertificateAuthority(KeyHandle key, CertificateHandle certificate)
    : key_(std::move(key)), certificate_(std::move(certificate)), permitted_names_(permitted_dns_names(certificate_.get())) {}

std::optional<CertificateAuthority> CertificateAuthority::make(const std::string& computer_name, std::string& failure) {
    KeyHandle key = make_key();
    CertificateHandle certificate(X509_new());
    if (!key || !certificate) {
        failure = openssl_failure("Making the authority's key");
        return std::nullopt;
    }
    X509* cert = certificate.get();
    X509V3_CTX context;
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    const bool built = X509_set_version(cert, X509_VERSION_3) && set_random_serial(cert) &&
                       set_validity(cert, AUTHORITY_VALIDITY_DAYS * 24 * 60 * 60) &&
                       set_common_name(cert, AUTHORITY_NAME, true) && X509_set_pubkey(cert, key.get()) &&
                       add_extension(cert, context, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
                       add_extension(cert, context, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                       add_extension(cert, context, NID_subject_key_identifier, "hash") &&
                       add_extension(cert, context, NID_name_constraints, name_constraints(local_names(computer_name))) &&
                       X509_sign(cert, key.get(), EVP_sha256()) > 0;
    if (!built) {
        failure = openssl_failure("Making the authority's certificate");
        return std::nullopt;
    }
    return CertificateAuthority(std::move(key), std::move(certificate));
}

std::optional<CertificateAuthority> CertificateAuthority::open_or_make(const fs::path& folder,
                                                                       const std::string& computer_name,
                                                                       std::string& failure) {
    const fs::path key_path = folder / KEY_FILE;
    const fs::path certificate_path = folder / CERTIFICATE_FILE;
    std::error_code ec;
    const bool has_key = fs::exists(key_path, ec);
    const bool has_certificate = fs::exists(certificate_path, ec);
    if (!has_key && !has_certificate) {
        auto made = make(computer_name, failure);
        if (!made) return std::nullopt;
        std::string sealed;
        if (const int error = platform::seal_secret(made->key_pem(), sealed)) {
            failure = "Sealing the authority's key failed: " + error_text(error);
            return std::nullopt;
        }
        // The certificate goes last: a key without it is a damaged authority, never a half-trusted one.
        if (const int error = platform::write_private_file(key_path, sealed)) {
            failure = "Writing " + key_path.string() + " failed: " + error_text(error);
            return std::nullopt;
        }
        if (const int error = platform::write_private_file(certificate_path, made->pem())) {
            failure = "Writing " + certificate_path.string() + " failed: " + error_text(error);
            return std::nullopt;
        }
        return made;
    }
    const std::string damaged = "The certificate authority in " + folder.string() +
                                " is incomplete or damaged; delete " + KEY_FILE + " and " + CERTIFICATE_FILE +
                                " there to make a new one (devices must then trust the new one)";
    std::string sealed;
    std::string key_text;
    std::string certificate_text;
    if (platform::read_private_file(key_path, sealed) || platform::open_secret(sealed, key_text) ||
        platform::read_private_file(certificate_path, certificate_text)) {
        failure = damaged;
        return std::nullopt;
    }
    KeyHandle key = key_of(key_text);
    CertificateHandle certificate = certificate_of(certificate_text);
    if (!key || !certificate || X509_check_private_key(certificate.get(), key.get()) != 1) {
        ERR_clear_error();
        failure = damaged;
        return std::nullopt;
    }
    return CertificateAuthority(std::move(key), std::move(certificate));
}

std::string CertificateAuthority::fingerprint() const {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (X509_digest(certificate_.get(), EVP_sha256(), digest.data(), &size) != 1) return {};
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        std::array<char, 4> hex{};
        std::snprintf(hex.data(), hex.size(), i ? ":%02X" : "%02X", digest[i]);
        text += hex.data();
    }
    return text;
}

std::string CertificateAuthority::der() const {
    unsigned char* bytes = nullptr;
    const int size = i2d_X509(certificate_.get(), &bytes);
    if (size <= 0) return {};
    std::string der(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    OPENSSL_free(bytes);
    return der;
}

std::string CertificateAuthority::pem() const { return pem_of(certificate_.get()); }

std::string CertificateAuthority::key_pem() const { return pem_of(key_.get()); }

bool CertificateAuthority::permits_name(const std::string& name) const {
    return std::any_of(permitted_names_.begin(), permitted_names_.end(), [&](const std::string& base) {
        if (base.starts_with('.')) return name.size() > base.size() && name.ends_with(base);
        return name == base || (name.size() > base.size() && name.ends_with("." + base));
    });
}

std::optional<IssuedCertificate> CertificateAuthority::issue_server(const std::vector<std::string>& addresses,
                                                                    const std::vector<std::string>& dns_names,
                                                                    std::string& failure) const {
    IssuedCertificate issued;
    std::string names;
    for (const auto& given : dns_names) {
        const std::string name = certificate_dns_name(given);
        if (name.empty() || !permits_name(name)) continue;
        if (std::find(issued.dns_names.begin(), issued.dns_names.end(), name) != issued.dns_names.end()) continue;
        issued.dns_names.push_back(name);
        names += (names.empty() ? "DNS:" : ",DNS:") + name;
    }
    for (const auto& given : addresses) {
        const std::string address = without_zone(given);
        if (!is_local_address(address)) continue;
        if (std::find(issued.addresses.begin(), issued.addresses.end(), address) != issued.addresses.end()) continue;
        issued.addresses.push_back(address);
        names += (names.empty() ? "IP:" : ",IP:") + address;
    }
    if (names.empty()) {
        failure = "No local name or address to make the server's certificate for";
        return std::nullopt;
    }
    KeyHandle key = make_key();
    CertificateHandle certificate(X509_new());
    if (!key || !certificate) {
        failure = openssl_failure("Making the server's key");
        return std::nullopt;
    }
    X509* cert = certificate.get();
    X509V3_CTX context;
    X509V3_set_ctx(&context, certificate_.get(), cert, nullptr, nullptr, 0);
    const auto validity = std::chrono::duration_cast<std::chrono::seconds>(SERVER_VALIDITY);
    const std::string subject = issued.dns_names.empty() ? "Razorezi" : issued.dns_names.front();
    const bool built =
        X509_set_version(cert, X509_VERSION_3) && set_random_serial(cert) &&
        set_validity(cert, static_cast<long>(validity.count())) && set_common_name(cert, subject, false) &&
        X509_set_issuer_name(cert, X509_get_subject_name(certificate_.get())) && X509_set_pubkey(cert, key.get()) &&
        add_extension(cert, context, NID_basic_constraints, "critical,CA:FALSE") &&
        add_extension(cert, context, NID_key_usage, "critical,digitalSignature") &&
        add_extension(cert, context, NID_ext_key_usage, "serverAuth") &&
        add_extension(cert, context, NID_subject_key_identifier, "hash") &&
        add_extension(cert, context, NID_authority_key_identifier, "keyid:always") &&
        add_extension(cert, context, NID_subject_alt_name, names) && X509_sign(cert, key_.get(), EVP_sha256()) > 0;
    if (!built) {
        failure = openssl_failure("Making the server's certificate");
        return std::nullopt;
    }
    issued.certificate_pem = pem_of(cert) + pem();
    issued.key_pem = pem_of(key.get());
    issued.expires = std::chrono::system_clock::now() + SERVER_VALIDITY;
    return issued;
}

}  // namespace razorezi::secure
