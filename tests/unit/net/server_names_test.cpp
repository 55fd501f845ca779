/*
 * Checks which Host values ServerNames accepts as naming this machine. The tests pass in a
 * function that lists the interface addresses, and one of them also a clock, so neither real
 * interfaces nor real time matter. The list is kept between questions and read again only once it
 * is old.
 */
#include "net/server_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace razorezi {
namespace {

TEST(ServerNames, AnswersItsAddressesLoopbackAndItsOwnNamesOnly) {
    const ServerNames names("Laptop", [] { return std::vector<std::string>{"192.168.1.20", "fe80::1c2b:3aff:fe4d:5e6f"}; });
    // The port is optional, and letter case and one trailing dot are ignored. The computer name
    // also matches with .local, but only as the whole host, not as the start of a longer one.
    const std::pair<const char*, bool> cases[] = {
        {"192.168.1.20:8080", true},
        {"192.168.1.20", true},
        {"[fe80::1c2b:3aff:fe4d:5e6f]:8080", true},
        {"[FE80::1C2B:3AFF:FE4D:5E6F]:8080", true},
        {"127.0.0.1:8080", true},
        {"127.7.7.7:8080", true},
        {"[::1]:8080", true},
        {"[::ffff:192.168.1.20]:8080", true},
        {"localhost:8080", true},
        {"LOCALHOST.:8080", true},
        {"laptop:8080", true},
        {"Laptop.local:8080", true},
        {"laptop.local.:8080", true},
        {"evil.example:8080", false},  // a rebinding domain
        {"laptop.evil.example:8080", false},
        {"laptop.local.evil.example", false},
        {"192.168.1.21:8080", false},  // another machine's address
        {"10.0.0.1", false},
        {"[fe80::1", false},
        {"", false},
        {":8080", false},
    };
    for (const auto& [host, expected] : cases) EXPECT_EQ(names.answers_to(host), expected) << host;
}

TEST(ServerNames, ReadsTheInterfacesAgainOnceTheyAreOld) {
    auto now = ServerNames::Clock::time_point{};
    std::vector<std::string> addresses{"192.168.1.20"};
    int reads = 0;
    // Both lambdas capture by reference, so later changes to addresses and now reach names.
    const ServerNames names("", [&] { ++reads; return addresses; }, [&] { return now; });
    EXPECT_TRUE(names.answers_to("192.168.1.20"));
    addresses = {"10.0.0.5"};  // the laptop joined another network
    EXPECT_FALSE(names.answers_to("10.0.0.5"));
    // The clock moves by exactly ADDRESSES_KEPT, so a list of that age already counts as old.
    now += ServerNames::ADDRESSES_KEPT;
    EXPECT_TRUE(names.answers_to("10.0.0.5"));
    EXPECT_FALSE(names.answers_to("192.168.1.20"));
    EXPECT_EQ(reads, 2);
    EXPECT_FALSE(names.answers_to("laptop"));  // no computer name known: names never match
}

}  // namespace
}  // namespace razorezi
