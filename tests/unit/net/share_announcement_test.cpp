/*
 * Checks that a share is announced to the system's service responder when a ShareAnnouncement is
 * constructed, and withdrawn at most once, by stop() or by the destructor. A fake registrar takes
 * the responder's place: it records each request and gives back a fixed answer, which decides
 * whether there is anything to withdraw. The last test covers the length limit on the announced
 * name.
 */
#include "net/share_announcement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace razorezi {
namespace {

// Records what the share asks of the system's responder; answers as told.
class FakeRegistrar : public ServiceRegistrar {
public:
    // The answer is fixed for the registrar's lifetime: a host name and an empty failure stand for
    // success, an empty host name and a failure text for refusal.
    explicit FakeRegistrar(AnnounceResult answer) : answer_(std::move(answer)) {}

    AnnounceResult announce(const ServiceRecord& service) override {
        // Keeps a copy of the record, so tests can read it after the announcement has gone.
        announced.push_back(service);
        return answer_;
    }
    void withdraw() override { ++withdrawals; }

    std::vector<ServiceRecord> announced;
    int withdrawals = 0;

private:
    AnnounceResult answer_;
};

TEST(ShareAnnouncement, AnnouncesTheWebSiteOnItsPortUnderTheComputersName) {
    FakeRegistrar registrar({"laptop.local", ""});
    ShareAnnouncement announcement(registrar, "laptop", 8081);
    ASSERT_EQ(registrar.announced.size(), 1u);
    EXPECT_EQ(registrar.announced[0].type, "_http._tcp");
    EXPECT_EQ(registrar.announced[0].instance, "Razorezi on laptop");
    EXPECT_EQ(registrar.announced[0].port, 8081);
    EXPECT_EQ(announcement.result().host_name, "laptop.local");
    EXPECT_EQ(registrar.withdrawals, 0);
}

TEST(ShareAnnouncement, IsWithdrawnOnceAtStopOrWhenItGoes) {
    // The registrar is declared outside the inner block, so it outlives the announcement and can
    // count the withdrawal made by its destructor. In the first pass the second stop() and the
    // destructor must both add nothing to the count of 1.
    for (bool stopped_first : {true, false}) {
        SCOPED_TRACE(stopped_first ? "stop(), then gone" : "gone");
        FakeRegistrar registrar({"laptop.local", ""});
        {
            ShareAnnouncement announcement(registrar, "laptop", 8080);
            if (stopped_first) {
                announcement.stop();
                EXPECT_EQ(registrar.withdrawals, 1);
                announcement.stop();
            }
        }
        EXPECT_EQ(registrar.withdrawals, 1);
    }
}

// No daemon, no library: the share runs unannounced and nothing is withdrawn.
TEST(ShareAnnouncement, WhatWasNotAnnouncedIsNotWithdrawn) {
    FakeRegistrar registrar({"", "Daemon not running"});
    {
        ShareAnnouncement announcement(registrar, "laptop", 8080);
        EXPECT_FALSE(announcement.result().announced());
        EXPECT_EQ(announcement.result().failure, "Daemon not running");
    }
    EXPECT_EQ(registrar.withdrawals, 0);
}

TEST(ShareInstanceName, FitsOneDnsLabelWithoutSplittingACharacter) {
    const std::string prefix = "Razorezi on ";
    const std::string ae = "\u00e6";  // two bytes
    // The prefix takes 12 bytes, which leaves 51 of a DNS label's 63 for the computer's name. With
    // 50 letters the text stands at 62 bytes, so the two-byte character would end at 64 and is
    // dropped whole, along with the b after it. With 49 letters it ends at exactly 63 and stays.
    // An empty name also loses the " on ".
    const std::pair<std::string, std::string> cases[] = {
        {"laptop", "Razorezi on laptop"},
        {"", "Razorezi"},
        {std::string(51, 'a'), prefix + std::string(51, 'a')},              // 63 bytes: kept whole
        {std::string(60, 'a'), prefix + std::string(51, 'a')},              // cut at 63 bytes
        {std::string(50, 'a') + ae + "b", prefix + std::string(50, 'a')},  // 'æ' would cross byte 63
        {std::string(49, 'a') + ae + "b", prefix + std::string(49, 'a') + ae},
    };
    for (const auto& [computer, instance] : cases) {
        EXPECT_EQ(share_instance_name(computer), instance) << computer;
        EXPECT_LE(share_instance_name(computer).size(), 63u);
    }
}

}  // namespace
}  // namespace razorezi
