/*
 * Gives three OpenSSL types a unique owner that calls the matching free function. A handle takes
 * over one reference, so a pointer that OpenSSL only lends must not be put in one.
 */
#pragma once

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace razorezi::secure {

// OpenSSL objects owned for the length of a scope.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

using KeyHandle = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertificateHandle = std::unique_ptr<X509, CertificateFree>;
using BioHandle = std::unique_ptr<BIO, BioFree>;

}  // namespace razorezi::secure
