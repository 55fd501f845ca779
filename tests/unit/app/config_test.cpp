/*
 * Checks how start-up settings are worked out: the PIN, the web page's details, the address shown
 * to the user and the port to serve on. The tests that need settings take a new Config from
 * start_config() and overwrite the fields that matter, so the URL and metadata helpers are checked
 * against known values. The PIN test changes the process environment and the port test holds a
 * real socket, so both depend on the order of their steps.
 */
#include "app/config.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

#include "about/identity.hpp"
#include "app/network.hpp"
#include "platform/unique_file.hpp"

namespace razorezi {
namespace {

// A value is taken only when it is exactly four digits, so leading zeros survive ("0000"). Three
// digits, five digits, a letter or an empty value give "1234".
TEST(DefaultPin, TakesFourDigitsFromTheEnvironmentElse1234) {
    const std::pair<const char*, const char*> cases[] = {
        {"9876", "9876"}, {"0000", "0000"}, {"123", "1234"}, {"12345", "1234"}, {"12a4", "1234"}, {"", "1234"},
    };
    for (const auto& [value, expected] : cases) {
        setenv("RAZOREZI_DEFAULT_PIN", value, 1);
        EXPECT_EQ(default_pin(), expected) << value;
    }
    // The variable belongs to the whole process. Unsetting it keeps the last case from leaking
    // into later tests and lets the next line check the unset state.
    unsetenv("RAZOREZI_DEFAULT_PIN");
    EXPECT_EQ(default_pin(), "1234");
}

TEST(WebMeta, HasNineteenMembersInOrderWithPortsAsText) {
    Config config = start_config();
    config.lan_ip = "10.1.2.3";
    config.http_port = 8082;
    config.ws_port = 8083;
    const MetaRecord meta = get_web_meta(run_address(config));
    const char* keys[] = {"App Name", "Tagline", "Version", "Build", "Release Date", "Author", "Company",
                          "Website", "Support", "Server", "Runtime", "OS", "IP", "HTTP Port", "WS Port",
                          "Copyright", "License", "Terms", "Privacy"};
    // Stops the test on a wrong count, since the loop below indexes keys by the record's size and
    // would read past its end.
    ASSERT_EQ(meta.size(), 19u);
    for (size_t i = 0; i < meta.size(); ++i) EXPECT_EQ(meta[i].first, keys[i]);
    EXPECT_EQ(meta[12].second, "10.1.2.3");
    EXPECT_EQ(meta[13].second, "8082");
    EXPECT_EQ(meta[14].second, "8083");
}

TEST(SysInfo, NamesCompilerVersionAndOsWithMachineInParentheses) {
    const SysInfo info = get_sys_info();
    EXPECT_TRUE(info.runtime.starts_with("GCC ") || info.runtime.starts_with("Clang ")) << info.runtime;
    // The prefix check accounts for the first space. Finding no second one means the version is a
    // single word with nothing after it.
    EXPECT_EQ(info.runtime.find(' ', info.runtime.find(' ') + 1), std::string::npos);
    EXPECT_EQ(info.os.back(), ')');
    EXPECT_NE(info.os.find(" ("), std::string::npos);
}

TEST(Identity, TermsAndPrivacyHaveTheirLineShape) {
    const std::string terms(TERMS);
    EXPECT_NE(terms.find("prohibited.\n\nThis software"), std::string::npos);
    EXPECT_NE(terms.back(), '\n');
    EXPECT_NE(std::string(PRIVACY).find("user\u2019s LAN"), std::string::npos);
}

TEST(FirstAddress, TheOneNamedByAddressOrInterfaceElseTheBestElseWhatDetectionFound) {
    const std::vector<LanAddress> ranked = {
        {"wlan0", "192.168.1.20", false}, {"eth1", "10.0.0.7", false}, {"docker0", "172.17.0.1", true}};
    struct Case {
        std::vector<LanAddress> ranked;
        const char* preferred;
        const char* first;
    };
    const Case cases[] = {
        {ranked, "", "192.168.1.20"},
        {ranked, "10.0.0.7", "10.0.0.7"},
        {ranked, "docker0", "172.17.0.1"},
        {ranked, "10.9.9.9", "192.168.1.20"},  // no such address here: the best
        {{}, "docker0", "127.0.0.1"},          // nothing usable: what detection found
    };
    for (const Case& c : cases) EXPECT_EQ(first_address(c.ranked, c.preferred, "127.0.0.1"), c.first) << c.preferred;
}

TEST(AddressChoices, AreTheAddressesLedByTheShownOneWhenItIsNoneOfThem) {
    Config config = start_config();
    config.http_port = 8080;
    config.lan_addresses = {{"wlan0", "192.168.1.20", false}, {"lan0", "fd12::5", false}};
    config.lan_ip = "fd12::5";
    ASSERT_EQ(address_choices(config).size(), 2u);
    EXPECT_EQ(address_choices(config)[1].address, "fd12::5");
    // An IPv6 address needs brackets in a URL, or its colons would run into the one before the
    // port.
    EXPECT_EQ(lan_url(config), "http://[fd12::5]:8080");
    config.ws_port = 8081;
    EXPECT_EQ(ws_url(config), "ws://[fd12::5]:8081");

    // This address is in neither list entry, so it is put in front with an empty interface name,
    // making three choices out of two.
    config.lan_ip = "127.0.0.1";
    const auto choices = address_choices(config);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].address, "127.0.0.1");
    EXPECT_EQ(choices[0].interface_name, "");
    EXPECT_EQ(lan_url(config), "http://127.0.0.1:8080");
    EXPECT_EQ(url_at(config, "laptop.local"), "http://laptop.local:8080");
}

TEST(FindFreePort, SkipsAPortThatIsTaken) {
    const int free_port = find_free_port(20000);
    ASSERT_GE(free_port, 20000);
    // The descriptor must stay open until the second search, because closing it would free the
    // port again.
    platform::UniqueFile holder(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(free_port));
    ASSERT_EQ(bind(holder.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Starting at the taken port itself, the search has to move on to a higher one.
    EXPECT_GT(find_free_port(free_port), free_port);
    // 65536 is one past the last TCP port, so there is nothing left to try.
    EXPECT_THROW(find_free_port(65535 + 1), NoFreePort);
}

}  // namespace
}  // namespace razorezi
