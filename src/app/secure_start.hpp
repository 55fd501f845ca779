#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/config.hpp"
#include "secure/server_identity.hpp"

namespace razorezi {

// Where the computer's certificate authority is kept: the files that
// "forgetting" it deletes. Empty when the configuration folder cannot be had.
std::vector<std::filesystem::path> authority_files();

// Deletes the authority's files. Returns an empty text on success (or when
// there was none), else why not.
std::string forget_authority();

// The address of the page that tells a device how to trust this computer
// (answered in clear): "http://192.168.1.20:8080/trust".
std::string trust_url(const Config& config);

// The server's TLS identity from the authority kept in the user's
// configuration folder (made there at the first secure start), with no
// certificate yet. Throws std::runtime_error saying why when there is none.
std::shared_ptr<secure::ServerIdentity> open_server_identity();

// The names and addresses the server's certificate holds for this run:
// every address of the computer's interfaces and of `config`, loopback,
// "localhost", the computer's name, its ".local" name and `network_name`
// (the name announced on the network, when there is one).
struct CertificateNames {
    std::vector<std::string> addresses;
    std::vector<std::string> dns_names;
};
CertificateNames certificate_names(const Config& config, const std::string& network_name);

// Makes the certificate again when the names changed or it nears its end;
// prints a line when it did, or why it could not.
void refresh_certificate(secure::ServerIdentity& identity, const CertificateNames& names);

// The console lines of secure mode: the authority's fingerprint, the trust
// page's address, where the authority is kept, and each shown address the
// certificate cannot hold.
void print_secure_lines(const secure::ServerIdentity& identity, const Config& config);

}  // namespace razorezi
