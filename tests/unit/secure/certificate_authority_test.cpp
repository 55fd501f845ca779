/*
 * Makes real certificate authorities with real keys and checks what they sign, refuse, store and
 * export. Signed certificates are judged by OpenSSL's own verifier rather than by the code under
 * test. The AuthorityFolder fixture gives the storage tests a temporary folder each, while the
 * ServerIdentity tests call refresh with a chosen time and compare the context before and after to
 * see whether a new certificate was made.
 */
#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/private_files.hpp"
#include "secure/certificate_authority.hpp"
#include "secure/mobile_profile.hpp"
#include "secure/server_identity.hpp"

namespace razorezi::secure {
namespace {

namespace fs = std::filesystem;

// Throws on failure because gtest's ASSERT macros work only in functions that return void; the
// exception fails the calling test with the reason as its message.
CertificateAuthority made_authority(const std::string& name = "Laptop") {
    std::string failure;
    auto authority = CertificateAuthority::make(name, failure);
    if (!authority) throw std::runtime_error(failure);
    return std::move(*authority);
}

// Reads one certificate and ignores whatever follows it in the text. The BIO reads straight from
// the memory of `pem` without a copy, so the string must outlive it. Text without a certificate
// gives an empty handle.
CertificateHandle first_certificate(const std::string& pem) {
    BioHandle bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return CertificateHandle(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// What OpenSSL's verifier says of `leaf_pem` under `authority` alone.
int verify_result(const CertificateAuthority& authority, const std::string& leaf_pem) {
    CertificateHandle root = first_certificate(authority.pem());
    CertificateHandle leaf = first_certificate(leaf_pem);
    X509_STORE* store = X509_STORE_new();
    // The store takes its own reference, so `root` still releases its own when the function ends.
    X509_STORE_add_cert(store, root.get());
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    // The null last argument means no intermediate certificates are offered, so the leaf passes
    // only if the authority signed it directly.
    X509_STORE_CTX_init(context, store, leaf.get(), nullptr);
    const int verified = X509_verify_cert(context);
    // Read before the context is freed, since the error code lives in it.
    const int error = verified == 1 ? X509_V_OK : X509_STORE_CTX_get_error(context);
    // The context uses the store, so it goes first.
    X509_STORE_CTX_free(context);
    X509_STORE_free(store);
    return error;
}

TEST(CertificateAuthority, SignsAServerCertificateItsOwnVerifierAccepts) {
    const auto authority = made_authority();
    std::string failure;
    // The inputs are not yet in certificate form: "fe80::1%eth0" must lose its zone and "Laptop"
    // its capital, which the two list comparisons below check along with the order.
    const auto issued = authority.issue_server({"192.168.1.20", "127.0.0.1", "fe80::1%eth0"},
                                               {"localhost", "Laptop", "laptop.local"}, failure);
    ASSERT_TRUE(issued) << failure;
    EXPECT_EQ(verify_result(authority, issued->certificate_pem), X509_V_OK);
    EXPECT_EQ(issued->addresses, (std::vector<std::string>{"192.168.1.20", "127.0.0.1", "fe80::1"}));
    EXPECT_EQ(issued->dns_names, (std::vector<std::string>{"localhost", "laptop", "laptop.local"}));
    // Measured after issuing, so this is the time left: at most 825 days.
    EXPECT_LE(issued->expires - std::chrono::system_clock::now(), std::chrono::hours(24 * 825));
}

TEST(CertificateAuthority, LeavesOutWhatItMayNotVouchFor) {
    const auto authority = made_authority();
    std::string failure;
    // One address and one name here may be signed, and the rest are dropped without failing the
    // call. A name of one label such as "other-computer" is refused too, because it is not this
    // authority's computer.
    const auto issued = authority.issue_server({"8.8.8.8", "10.0.0.5", "2001:db8::1"},
                                               {"example.com", "other-computer", "bad name", "laptop.local"}, failure);
    ASSERT_TRUE(issued) << failure;
    EXPECT_EQ(issued->addresses, std::vector<std::string>{"10.0.0.5"});
    EXPECT_EQ(issued->dns_names, std::vector<std::string>{"laptop.local"});
    // With nothing left to put in the certificate, the call fails and gives a reason instead of
    // issuing an empty one.
    EXPECT_FALSE(authority.issue_server({"8.8.8.8"}, {"example.com"}, failure));
    EXPECT_FALSE(failure.empty());
}

TEST(CertificateAuthority, PermitsLocalNamesAndItsComputerOnly) {
    const auto authority = made_authority("Laptop");
    // The computer's own name passes bare, while any label passes in front of ".local".
    for (const char* name : {"localhost", "laptop", "laptop.local", "anything.local"})
        EXPECT_TRUE(authority.permits_name(name)) << name;
    // These guard against loose matching: "local" has no label before the suffix, and
    // "laptop.example" and "localhost.evil" merely begin with a permitted name.
    for (const char* name : {"local", "example.com", "laptop.example", "localhost.evil"})
        EXPECT_FALSE(authority.permits_name(name)) << name;
}

TEST(CertificateAuthority, FingerprintIsSha256InPairs) {
    const auto authority = made_authority();
    const std::string fingerprint = authority.fingerprint();
    // 32 bytes give two hex digits each with 31 colons between them: 96 - 1 = 95 characters. The
    // colons therefore stand at 2, 5, 8 and so on up to 92.
    EXPECT_EQ(fingerprint.size(), 32u * 3 - 1);
    for (std::size_t i = 2; i < fingerprint.size(); i += 3) EXPECT_EQ(fingerprint[i], ':');
    EXPECT_EQ(authority.fingerprint(), fingerprint);
    // Both authorities carry the same name, so the fingerprint must depend on more than that.
    EXPECT_NE(made_authority().fingerprint(), fingerprint);
}

TEST(CertificateDnsName, KeepsHostNamesOnly) {
    // An empty result means the name is refused. One trailing dot is dropped, but an empty label
    // at the start or in the middle, a space, a comma or a byte outside ASCII refuses the whole
    // name.
    const std::pair<const char*, const char*> cases[] = {
        {"Laptop", "laptop"}, {"laptop.local.", "laptop.local"}, {"my-pc", "my-pc"},
        {"bad name", ""},     {"comma,name", ""},                {".local", ""},
        {"a..b", ""},         {"", ""},                          {"caf\xc3\xa9", ""},
    };
    for (const auto& [given, wanted] : cases) EXPECT_EQ(certificate_dns_name(given), wanted) << given;
}

// Gives each test an empty folder of its own, so that open_or_make starts with neither a key nor a
// certificate.
class AuthorityFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so it needs a writable string, which afterwards
        // holds the real path.
        std::string pattern = (fs::temp_directory_path() / "razorezi-authority-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        // With an error code remove_all reports trouble there instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    fs::path folder_;
};

TEST_F(AuthorityFolder, AuthorityIsMadeOnceAndOpenedAfter) {
    std::string failure;
    const auto made = CertificateAuthority::open_or_make(folder_, "Laptop", failure);
    ASSERT_TRUE(made) << failure;
    EXPECT_TRUE(platform::is_owner_only(folder_ / CertificateAuthority::KEY_FILE));
    EXPECT_TRUE(platform::is_owner_only(folder_ / CertificateAuthority::CERTIFICATE_FILE));
    const auto opened = CertificateAuthority::open_or_make(folder_, "Laptop", failure);
    ASSERT_TRUE(opened) << failure;
    // Since two separately made authorities differ even under one name, equal fingerprints and
    // keys show that the second call read the stored pair.
    EXPECT_EQ(opened->fingerprint(), made->fingerprint());
    EXPECT_EQ(opened->key_pem(), made->key_pem());
}

TEST_F(AuthorityFolder, AHalfOrDamagedAuthorityIsRefusedAndLeftAlone) {
    std::string failure;
    // A good pair is written first, so the swapped certificate is the only thing wrong with the
    // folder.
    ASSERT_TRUE(CertificateAuthority::open_or_make(folder_, "Laptop", failure));
    const auto other = made_authority();
    // The certificate of another authority beside this one's key.
    ASSERT_EQ(platform::write_private_file(folder_ / CertificateAuthority::CERTIFICATE_FILE, other.pem()), 0);
    EXPECT_FALSE(CertificateAuthority::open_or_make(folder_, "Laptop", failure));
    EXPECT_NE(failure.find("damaged"), std::string::npos);
    // Now only a certificate is left. This must not count as an empty folder, or a new authority
    // would be written over the half that remains.
    fs::remove(folder_ / CertificateAuthority::KEY_FILE);
    EXPECT_FALSE(CertificateAuthority::open_or_make(folder_, "Laptop", failure));
    // The mismatched certificate must still be there byte for byte after both refusals.
    std::string left;
    ASSERT_EQ(platform::read_private_file(folder_ / CertificateAuthority::CERTIFICATE_FILE, left), 0);
    EXPECT_EQ(left, other.pem());
}

TEST(ServerIdentity, MakesTheCertificateAgainOnlyWhenNamesChangeOrTheEndNears) {
    ServerIdentity identity(made_authority());
    // There is no context until the first refresh succeeds.
    EXPECT_EQ(identity.context(), nullptr);
    const auto now = std::chrono::system_clock::now();
    std::string failure;
    ASSERT_TRUE(identity.refresh({"10.0.0.1", "127.0.0.1"}, {"localhost"}, now, failure)) << failure;
    const auto first = identity.context();
    ASSERT_NE(first, nullptr);
    // The same addresses in another order and with a repeat are no change. False here means
    // nothing was done, the same value a failed refresh gives.
    EXPECT_FALSE(identity.refresh({"127.0.0.1", "10.0.0.1", "10.0.0.1"}, {"localhost"}, now, failure));
    EXPECT_EQ(identity.context(), first);
    EXPECT_TRUE(identity.refresh({"10.0.0.2", "127.0.0.1"}, {"localhost"}, now, failure));
    EXPECT_NE(identity.context(), first);
    const auto second = identity.context();
    // One hour inside the renewal period. If the certificate ended on day 100 and the period were
    // 30 days, this would be one hour into day 70, so the unchanged names no longer prevent a new
    // certificate.
    const auto near_end = identity.certificate()->expires - ServerIdentity::RENEW_BEFORE_END + std::chrono::hours(1);
    EXPECT_TRUE(identity.refresh({"10.0.0.2", "127.0.0.1"}, {"localhost"}, near_end, failure));
    EXPECT_NE(identity.context(), second);
}

TEST(ServerIdentity, KeepsTheOldCertificateWhenANewOneCannotBeMade) {
    ServerIdentity identity(made_authority());
    const auto now = std::chrono::system_clock::now();
    std::string failure;
    // One permitted address is enough; the list of names may be empty.
    ASSERT_TRUE(identity.refresh({"127.0.0.1"}, {}, now, failure));
    const auto first = identity.context();
    // Nothing in this request may be signed, so making the certificate fails. The text in
    // `failure` tells this false from the one for no change, and the context in use stays.
    EXPECT_FALSE(identity.refresh({"8.8.8.8"}, {"example.com"}, now, failure));
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(identity.context(), first);
}

TEST(MobileProfile, HoldsTheCertificateInBase64AndStableIdentifiers) {
    const auto authority = made_authority();
    const std::string profile = mobile_profile(authority.der(), authority.fingerprint());
    EXPECT_NE(profile.find("<string>com.apple.security.root</string>"), std::string::npos);
    EXPECT_NE(profile.find("<data>"), std::string::npos);
    // Built twice from the same certificate, the profile must be identical, so nothing random or
    // taken from the clock may go into it.
    EXPECT_EQ(profile, mobile_profile(authority.der(), authority.fingerprint()));
    const auto other = made_authority();
    EXPECT_NE(profile, mobile_profile(other.der(), other.fingerprint()));
}

}  // namespace
}  // namespace razorezi::secure
