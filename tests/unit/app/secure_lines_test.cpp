// The console lines of secure mode: the fingerprint, the trust page, where
// the authority lives, and each shown address the certificate cannot hold.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/secure_start.hpp"

namespace razorezi {
namespace {

namespace fs = std::filesystem;

// std::cout written into a string, and XDG_CONFIG_HOME a temporary folder,
// for the life of the object.
class CapturedRun {
public:
    // This relies on out_ being declared before old_: members are built in declaration order, so
    // the string buffer exists when std::cout is pointed at it.
    CapturedRun() : old_(std::cout.rdbuf(out_.rdbuf())) {
        std::string pattern = (fs::temp_directory_path() / "razorezi-lines-XXXXXX").string();
        // mkdtemp writes the chosen letters over the six X in place, so the string must be
        // writable and holds the real path afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        home_ = pattern;
        // The old value is copied into a string because a later setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_home_ = old;
        ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    }
    ~CapturedRun() {
        // std::cout gets its own buffer back while out_ is still alive; otherwise later output
        // would go to a destroyed buffer.
        std::cout.rdbuf(old_);
        if (old_home_) ::setenv("XDG_CONFIG_HOME", old_home_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    std::string text() const { return out_.str(); }
    const fs::path& home() const { return home_; }

private:
    std::ostringstream out_;
    std::streambuf* old_;
    fs::path home_;
    std::optional<std::string> old_home_;
};

TEST(SecureLines, SayTheFingerprintTheTrustPageTheFilesAndTheUnservableAddresses) {
    // This comes first so that the authority's files are made in the temporary folder and not in
    // the user's own configuration.
    const CapturedRun run;
    const auto identity = open_server_identity();
    Config config = start_config();
    config.secure = true;
    config.http_port = 8080;
    config.lan_ip = "192.168.1.5";
    // The first address is the chosen one and must bring no warning. The other two lie outside the
    // private ranges, and each must bring a line of its own, IPv6 included.
    config.lan_addresses = {{"wlan0", "192.168.1.5", false}, {"eth1", "203.0.113.7", false},
                            {"tun0", "2001:db8::5", true}};
    print_secure_lines(*identity, config);
    const std::string text = run.text();
    EXPECT_NE(text.find(identity->fingerprint()), std::string::npos) << text;
    EXPECT_NE(text.find("http://192.168.1.5:8080/trust"), std::string::npos) << text;
    EXPECT_NE(text.find((run.home() / "razorezi" / "ca-key.pem").string()), std::string::npos) << text;
    EXPECT_NE(text.find("Not secure at 203.0.113.7"), std::string::npos) << text;
    EXPECT_NE(text.find("Not secure at 2001:db8::5"), std::string::npos) << text;
    EXPECT_EQ(text.find("Not secure at 192.168.1.5"), std::string::npos) << text;
}

TEST(SecureLines, ForgettingRemovesBothFilesAndANewAuthorityFollows) {
    const CapturedRun run;
    const std::string first = open_server_identity()->fingerprint();
    // A second opening finds the same authority. Without this check, the different fingerprint at
    // the end would not show that forgetting caused it.
    EXPECT_EQ(open_server_identity()->fingerprint(), first);
    EXPECT_EQ(forget_authority(), "");
    for (const auto& file : authority_files()) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_NE(open_server_identity()->fingerprint(), first);
}

TEST(CertificateNames, HoldLoopbackTheChosenAddressAndTheComputersNames) {
    Config config = start_config();
    config.lan_ip = "10.1.2.3";
    const auto names = certificate_names(config, "laptop-2.local");
    for (const char* address : {"127.0.0.1", "::1", "10.1.2.3"})
        EXPECT_NE(std::find(names.addresses.begin(), names.addresses.end(), address), names.addresses.end()) << address;
    for (const char* name : {"localhost", "laptop-2.local"})
        EXPECT_NE(std::find(names.dns_names.begin(), names.dns_names.end(), name), names.dns_names.end()) << name;
}

}  // namespace
}  // namespace razorezi
