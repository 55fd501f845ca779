/*
 * Checks which addresses count as local by testing values just inside and just outside the ranges,
 * then checks the number and the form of the constraints that state those ranges for a
 * certificate.
 */
#include <gtest/gtest.h>

#include <string>

#include "secure/local_ranges.hpp"

namespace razorezi::secure {
namespace {

struct AddressCase {
    const char* address;
    bool local;
};

TEST(LocalRanges, HoldPrivateSharedLinkLocalAndLoopbackOnly) {
    const AddressCase cases[] = {
        {"10.0.0.1", true},          {"10.255.255.255", true},    {"9.255.255.255", false},
        {"11.0.0.0", false},         {"172.16.0.1", true},        {"172.31.255.255", true},
        {"172.15.255.255", false},   {"172.32.0.0", false},       {"192.168.1.20", true},
        {"192.169.0.1", false},      {"100.64.0.1", true},        {"100.127.255.255", true},
        {"100.128.0.0", false},      {"100.63.255.255", false},   {"169.254.10.10", true},
        {"169.253.0.1", false},      {"127.0.0.1", true},         {"127.255.0.9", true},
        {"8.8.8.8", false},          {"203.0.113.7", false},      {"fd12:3456::5", true},
        {"fc00::1", true},           {"fe80::1", true},           {"febf::1", true},
        {"fec0::1", false},          {"::1", true},               {"::2", false},
        {"2001:db8::1", false},      {"::ffff:10.0.0.1", false},  {"not an address", false},
        {"", false},
    };
    for (const auto& each : cases) EXPECT_EQ(is_local_address(each.address), each.local) << each.address;
}

TEST(LocalRanges, ConstraintsNameEveryRangeOnce) {
    const auto constraints = local_range_constraints();
    // A range added or dropped changes this count.
    ASSERT_EQ(constraints.size(), 9u);
    for (const auto& constraint : constraints) EXPECT_TRUE(constraint.starts_with("IP:")) << constraint;
}

}  // namespace
}  // namespace razorezi::secure
