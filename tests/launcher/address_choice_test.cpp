// The running state's address choice and the share's name on the network.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QtTest/QTest>

#include "launcher/clickable_label.hpp"
#include "net/share_announcement.hpp"
#include "platform/network_names.hpp"
#include "window_fixture.hpp"

namespace razorezi::testing {
namespace {

// Gives the host two made-up addresses, the second marked virtual, and notes each text a QR code
// is asked for, so a change of address can be followed without such a network.
class AddressChoiceTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Config& config = host.config();
        config.lan_addresses = {{"lan0", "192.168.77.5", false}, {"docker0", "172.17.0.1", true}};
        config.lan_ip = "192.168.77.5";
        host.qr_answer = [this](const std::string& text, std::string& error) {
            encoded.push_back(text);
            // Naming the base class turns off virtual dispatch: CoreHost draws the code, and the
            // call cannot come back here through an override in the test host.
            return host.CoreHost::qr_png(text, error);
        };
    }
    // Read anew at each call, so a port set while the share starts is seen.
    int port() { return host.config().http_port; }
    std::string at(const std::string& name) { return "http://" + name + ":" + std::to_string(port()); }

    std::vector<std::string> encoded;  // the texts of the QR codes drawn, in order
};

TEST_F(AddressChoiceTest, ListsEveryAddressAndShowsTheChosenOne) {
    start_sharing();
    auto* choice = child<QComboBox>("address-choice");
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), QString::fromUtf8("192.168.77.5 \u00b7 lan0"));
    EXPECT_EQ(choice->itemText(1), QString::fromUtf8("172.17.0.1 \u00b7 docker0 (virtual)"));
    // Row 0 holds the address that SetUp put into lan_ip.
    EXPECT_EQ(choice->currentIndex(), 0);
    EXPECT_TRUE(choice->isEnabled());
    EXPECT_EQ(child<QLabel>("url-label")->text().toStdString(), at("192.168.77.5"));
    // Comparing the whole vector also shows that the code was drawn once, not once for each
    // address.
    EXPECT_EQ(encoded, std::vector<std::string>{at("192.168.77.5")});
}

TEST_F(AddressChoiceTest, AnotherChoiceMovesTheTextTheQrCodeThePageAndTheRecord) {
    start_sharing();
    // Setting the index from code emits currentIndexChanged but not activated, which Qt keeps for
    // the user's own choice, so the window must react to the former.
    child<QComboBox>("address-choice")->setCurrentIndex(1);
    const std::string chosen = at("172.17.0.1");
    EXPECT_EQ(child<QLabel>("url-label")->text().toStdString(), chosen);
    // back() on an empty vector is undefined, so the test ends here if nothing was drawn.
    ASSERT_FALSE(encoded.empty());
    EXPECT_EQ(encoded.back(), chosen);
    EXPECT_EQ(host.lan_url(), chosen);

    // Forgets earlier openings, so only the click below can fill the list.
    host.opened.clear();
    QTest::mouseClick(child<QPushButton>("open-browser-button"), Qt::LeftButton);
    EXPECT_EQ(host.opened, std::vector<std::string>{chosen});

    // Served by the running server, asked over loopback.
    const std::string page = http_get(port(), "/");
    EXPECT_NE(page.find("const LAN_URL = '" + chosen + "';"), std::string::npos);
    EXPECT_NE(page.find("const WS_URL = 'ws://172.17.0.1:" + std::to_string(host.config().ws_port) + "';"),
              std::string::npos);
    // The former address must be gone from the whole page, not just from the two constants.
    EXPECT_EQ(page.find("192.168.77.5"), std::string::npos);
    EXPECT_NE(http_get(port(), "/api/meta").find(R"("IP": "172.17.0.1")"), std::string::npos);

    // Going back shows that the running server follows every change and does not settle on the
    // first one.
    child<QComboBox>("address-choice")->setCurrentIndex(0);
    EXPECT_EQ(child<QLabel>("url-label")->text().toStdString(), at("192.168.77.5"));
    EXPECT_NE(http_get(port(), "/api/meta").find(R"("IP": "192.168.77.5")"), std::string::npos);
}

TEST_F(AddressChoiceTest, WithoutANetworkAddressThereIsNothingToChooseOrAnnounce) {
    // With no addresses listed, the loopback address in lan_ip becomes the single row, and the box
    // is disabled.
    host.config().lan_addresses.clear();
    host.config().lan_ip = "127.0.0.1";
    start_sharing();
    auto* choice = child<QComboBox>("address-choice");
    ASSERT_EQ(choice->count(), 1);
    EXPECT_EQ(choice->itemText(0), "127.0.0.1");
    EXPECT_FALSE(choice->isEnabled());
    // Other devices cannot reach a loopback address, so there is nothing to announce.
    EXPECT_TRUE(host.registrar.announced.empty());
    EXPECT_EQ(window->findChild<QLabel*>("network-name"), nullptr);
}

TEST_F(AddressChoiceTest, TheShareIsAnnouncedWhileItRunsUnderTheComputersName) {
    host.registrar.answer = {"laptop-2.local", ""};  // the responder renamed the computer
    start_sharing();
    // Ends the test before announced[0] is read from an empty list.
    ASSERT_EQ(host.registrar.announced.size(), 1u);
    EXPECT_EQ(host.registrar.announced[0].type, "_http._tcp");
    EXPECT_EQ(host.registrar.announced[0].instance, share_instance_name(platform::computer_name()));
    EXPECT_EQ(host.registrar.announced[0].port, port());
    auto* name = child<QLabel>("network-name");
    // The name must come from the registrar's answer; the computer's own name went into the
    // announcement above.
    EXPECT_EQ(name->text().toStdString(), "or " + at("laptop-2.local"));
    host.opened.clear();
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_EQ(host.opened, std::vector<std::string>{at("laptop-2.local")});
    // Requests naming the announced name are this server's.
    EXPECT_TRUE(http_get(port(), "/api/meta", "laptop-2.local:" + std::to_string(port())).starts_with("HTTP/1.0 200"));
    // A neighbouring name gets 421, Misdirected Request, so a server that accepted any .local name
    // would fail here.
    EXPECT_TRUE(http_get(port(), "/api/meta", "laptop-3.local:" + std::to_string(port())).starts_with("HTTP/1.0 421"));

    // Checked before the stop as well, so the one withdrawal counted afterwards belongs to the
    // stop.
    EXPECT_EQ(host.registrar.withdrawals, 0);
    QTest::mouseClick(child<QPushButton>("stop-button"), Qt::LeftButton);
    EXPECT_EQ(host.registrar.withdrawals, 1);
}

// No Avahi daemon (or library): the share runs all the same, without a name.
TEST_F(AddressChoiceTest, AnUnannouncedShareShowsNoNameAndWithdrawsNothing) {
    // An empty name with an error text is how the registrar reports a failed announcement.
    host.registrar.answer = {"", "Daemon not running"};
    start_sharing();
    // The announcement was tried once and not repeated after the failure.
    EXPECT_EQ(host.registrar.announced.size(), 1u);
    EXPECT_EQ(window->findChild<QLabel*>("network-name"), nullptr);
    EXPECT_TRUE(http_get(port(), "/api/meta").starts_with("HTTP/1.0 200"));
    QTest::mouseClick(child<QPushButton>("stop-button"), Qt::LeftButton);
    // Nothing was registered, so stopping has nothing to take back.
    EXPECT_EQ(host.registrar.withdrawals, 0);
}

}  // namespace
}  // namespace razorezi::testing
