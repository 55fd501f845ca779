/*
 * Builds the text of a configuration profile around one certificate. The certificate bytes go in
 * as base64, and the identifiers are cut from the authority's fingerprint with a different leading
 * digit for each use. No clock or random source is involved, so equal arguments give equal text.
 */
#include "secure/mobile_profile.hpp"

#include <array>
#include <openssl/evp.h>
#include <string_view>

namespace razorezi::secure {

namespace {

// Base64 as property lists hold it.
std::string base64(const std::string& bytes) {
    // Three bytes become four characters, the last group padded, and EVP_EncodeBlock also writes a
    // closing NUL, hence the extra one. Four bytes need 8 characters and a buffer of 9; the resize
    // below drops the NUL again.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return text;
}

// A UUID's text from the fingerprint's hex digits, the variant and version
// digits set: stable for one authority, different for another.
std::string uuid_from(const std::string& fingerprint, char salt) {
    std::string hex;
    for (const char c : fingerprint) {
        if (c != ':') hex += c;
    }
    // Cuts longer digits to the 32 a UUID has and fills shorter ones with zeros, so the fixed
    // positions written next always exist.
    hex.resize(32, '0');
    // The salt replaces the first digit and so must itself be a hex digit. It alone keeps UUIDs
    // made from one fingerprint apart.
    hex[0] = salt;
    hex[12] = '4';
    hex[16] = '8';
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

}  // namespace

std::string mobile_profile(const std::string& der, const std::string& fingerprint) {
    // With a fingerprint starting "12:34:56:78" this is "A2345678". Both payload identifiers carry
    // it, the inner one with ".root" added, while the two UUIDs use the salts B and C.
    const std::string short_id = uuid_from(fingerprint, 'A').substr(0, 8);
    // Values are inserted without XML escaping, which holds because base64 text, hex digits and
    // hyphens contain no markup characters. Free text added here would need escaping first.
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n<dict>\n"
               "  <key>PayloadContent</key>\n  <array>\n    <dict>\n"
               "      <key>PayloadCertificateFileName</key>\n      <string>razorezi-ca.cer</string>\n"
               "      <key>PayloadContent</key>\n      <data>") +
           base64(der) +
           "</data>\n"
           "      <key>PayloadDescription</key>\n      <string>Adds this computer's Razorezi certificate "
           "authority</string>\n"
           "      <key>PayloadDisplayName</key>\n      <string>Razorezi local authority</string>\n"
           "      <key>PayloadIdentifier</key>\n      <string>app.razorezi.authority." + short_id + ".root</string>\n"
           "      <key>PayloadType</key>\n      <string>com.apple.security.root</string>\n"
           "      <key>PayloadUUID</key>\n      <string>" + uuid_from(fingerprint, 'B') + "</string>\n"
           "      <key>PayloadVersion</key>\n      <integer>1</integer>\n"
           "    </dict>\n  </array>\n"
           "  <key>PayloadDescription</key>\n  <string>Lets this device open the share on this computer "
           "securely</string>\n"
           "  <key>PayloadDisplayName</key>\n  <string>Razorezi: trust this computer</string>\n"
           "  <key>PayloadIdentifier</key>\n  <string>app.razorezi.authority." + short_id + "</string>\n"
           "  <key>PayloadRemovalDisallowed</key>\n  <false/>\n"
           "  <key>PayloadType</key>\n  <string>Configuration</string>\n"
           "  <key>PayloadUUID</key>\n  <string>" + uuid_from(fingerprint, 'C') + "</string>\n"
           "  <key>PayloadVersion</key>\n  <integer>1</integer>\n"
           "</dict>\n</plist>\n";
}

}  // namespace razorezi::secure
