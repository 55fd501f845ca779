/*
 * Sets up the server side of secure mode around a certificate authority kept in the user's
 * configuration folder. The identity opened from that authority starts without a certificate, so
 * the collected names must be passed to the refresh step before there is one to serve. Nothing is
 * cached here: each function that touches the authority's files asks for the folder again. Failure
 * to open the authority throws, while a failed refresh is only logged and the caller carries on.
 */
#include "app/secure_start.hpp"

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "net/lan_addresses.hpp"
#include "platform/network_names.hpp"
#include "platform/private_files.hpp"
#include "secure/local_ranges.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace {

std::string joined(const std::vector<std::string>& values) {
    std::string text;
    for (const auto& value : values) text += (text.empty() ? "" : ", ") + value;
    return text;
}

}  // namespace

std::string trust_url(const Config& config) {
    return "http://" + url_host(config.lan_ip) + ":" + std::to_string(config.http_port) + "/trust";
}

std::string forget_authority() {
    std::filesystem::path folder;
    if (const int error = platform::config_folder(folder)) return std::strerror(error);
    // Removing a file that does not exist sets no error, so a second call after a partial failure
    // skips what is already gone and tries the rest. The first real error stops the loop, so a
    // certificate that cannot be deleted leaves the key in place too.
    for (const char* name : {secure::CertificateAuthority::CERTIFICATE_FILE, secure::CertificateAuthority::KEY_FILE}) {
        std::error_code ec;
        std::filesystem::remove(folder / name, ec);
        if (ec) return "Deleting " + (folder / name).string() + " failed: " + ec.message();
    }
    return "";
}

// The result is either empty or exactly two paths, key first; print_secure_lines indexes both
// after checking only for empty.
std::vector<std::filesystem::path> authority_files() {
    std::filesystem::path folder;
    if (platform::config_folder(folder) != 0) return {};
    return {folder / secure::CertificateAuthority::KEY_FILE, folder / secure::CertificateAuthority::CERTIFICATE_FILE};
}

std::shared_ptr<secure::ServerIdentity> open_server_identity() {
    std::filesystem::path folder;
    if (const int error = platform::config_folder(folder)) {
        throw std::runtime_error(std::string("Secure mode: no configuration folder for the certificate authority: ") +
                                 std::strerror(error));
    }
    std::string failure;
    auto authority = secure::CertificateAuthority::open_or_make(folder, platform::computer_name(), failure);
    if (!authority) throw std::runtime_error("Secure mode: " + failure);
    return std::make_shared<secure::ServerIdentity>(std::move(*authority));
}

CertificateNames certificate_names(const Config& config, const std::string& network_name) {
    CertificateNames names;
    names.addresses = platform::interface_addresses();
    for (const auto& address : config.lan_addresses) names.addresses.push_back(address.address);
    // Duplicates are not filtered here: lan_ip may already be among the interface or configured
    // addresses.
    names.addresses.push_back(config.lan_ip);
    names.addresses.push_back("127.0.0.1");
    names.addresses.push_back("::1");
    const std::string computer = platform::computer_name();
    names.dns_names = {"localhost", computer, computer + ".local"};
    if (!network_name.empty()) names.dns_names.push_back(network_name);
    return names;
}

void refresh_certificate(secure::ServerIdentity& identity, const CertificateNames& names) {
    std::string failure;
    // False has two meanings, told apart by the text: an empty failure means the current
    // certificate still serves, a filled one means making a new one failed.
    if (identity.refresh(names.addresses, names.dns_names, std::chrono::system_clock::now(), failure)) {
        const auto made = identity.certificate();
        log_line(LogStream::running,
                 "  \U0001F510 Certificate for: " + joined(made->dns_names) + ", " + joined(made->addresses));
    } else if (!failure.empty()) {
        log_line(LogStream::diagnostics, "Secure mode: the server's certificate could not be made: " + failure);
    }
}

void print_secure_lines(const secure::ServerIdentity& identity, const Config& config) {
    std::vector<std::string> lines = {"  \U0001F512 Secure  : CA fingerprint (SHA-256) " + identity.fingerprint(),
                                      "  \U0001F4F2 Trust   : " + trust_url(config)};
    const auto files = authority_files();
    if (!files.empty()) {
        lines.push_back("  \U0001F5D1\uFE0F Forget  : delete " + files[0].string() + " and " + files[1].string() +
                        " (devices must then remove the old authority)");
    }
    for (const auto& choice : address_choices(config)) {
        // Local addresses need no warning, so only those the certificate cannot hold add a line.
        if (secure::is_local_address(choice.address)) continue;
        lines.push_back("  \u26A0\uFE0F Not secure at " + choice.address +
                        ": not a local network address, the certificate cannot hold it");
    }
    log_lines(LogStream::running, lines);
}

}  // namespace razorezi
