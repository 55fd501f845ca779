// Secure mode in the launcher: the remembered switch, the fingerprint and
// trust page's QR code while running, and forgetting the authority.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/secure_start.hpp"
#include "window_fixture.hpp"

namespace razorezi::testing {
namespace {

// Clears the remembered switch around each test: the setting outlives the window, and one test's
// choice would otherwise decide how the next one starts.
class SecureChoiceTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        QSettings("Razorezi", "launcher").remove("secure");
    }
    void TearDown() override {
        // The key is removed after the base class has torn down, so a value written during that
        // step does not stay behind.
        WindowTest::TearDown();
        QSettings("Razorezi", "launcher").remove("secure");
    }
    // The launcher tests run with a configuration folder of their own.
    static std::filesystem::path config_home() { return std::getenv("XDG_CONFIG_HOME"); }
};

TEST_F(SecureChoiceTest, TheSwitchIsOffAtFirstAndRemembersItsState) {
    open_window();
    auto* toggle = child<QCheckBox>("secure-switch");
    EXPECT_FALSE(toggle->isChecked());
    toggle->setChecked(true);
    // The state is kept as soon as the switch changes, without starting a run or closing the
    // window.
    EXPECT_TRUE(QSettings("Razorezi", "launcher").value("secure").toBool());
    window.reset();
    open_window();
    EXPECT_TRUE(child<QCheckBox>("secure-switch")->isChecked());
}

TEST_F(SecureChoiceTest, ASecureRunShowsTheFingerprintAndTheTrustPage) {
    // A secure run keeps its authority under this folder, so the test stops here unless it is the
    // temporary one made in main, before it could touch a user's own key.
    ASSERT_TRUE(config_home().string().find("razorezi-launcher-test-") != std::string::npos);
    open_window();
    child<QCheckBox>("secure-switch")->setChecked(true);
    start_sharing();
    EXPECT_TRUE(host.config().secure);
    // Searching backwards from position 0 can match only at the very start, so 0 means that the
    // address begins with https.
    EXPECT_EQ(host.lan_url().rfind("https://", 0), 0u) << host.lan_url();
    const std::string fingerprint = host.authority_fingerprint();
    // Checked before the label is compared, since an empty label would otherwise match an empty
    // fingerprint.
    ASSERT_EQ(fingerprint.size(), 95u);
    EXPECT_EQ(child<QLabel>("authority-fingerprint")->text().toStdString(), fingerprint);
    EXPECT_FALSE(child<QLabel>("trust-qr")->pixmap().isNull());
    EXPECT_EQ(child<QLabel>("trust-url")->text().toStdString(), host.trust_url());
    EXPECT_TRUE(host.trust_url().ends_with("/trust"));
    // While the authority serves, it is not forgotten.
    EXPECT_FALSE(host.forget_authority().empty());
    // The non-empty answer above is the refusal; the key must also still be on disk, which the
    // text alone would not show.
    EXPECT_TRUE(std::filesystem::exists(config_home() / "razorezi" / "ca-key.pem"));
}

TEST_F(SecureChoiceTest, APlainRunShowsNoneOfIt) {
    start_sharing();
    EXPECT_FALSE(host.config().secure);
    // The label must not exist at all, so a hidden one would fail here too.
    EXPECT_EQ(window->findChild<QLabel*>("authority-fingerprint"), nullptr);
    EXPECT_TRUE(host.authority_fingerprint().empty());
}

TEST_F(SecureChoiceTest, ForgettingDeletesTheAuthorityAndSaysDevicesMustRemoveIt) {
    const auto folder = config_home() / "razorezi";
    std::filesystem::create_directories(folder);
    // Any text will do, as the test only looks at whether the files exist. Each stream is a
    // temporary that closes at the end of its statement, so both files are written before the
    // click.
    std::ofstream(folder / "ca-key.pem") << "key";
    std::ofstream(folder / "ca.crt") << "certificate";
    open_window();
    QTest::mouseClick(child<QPushButton>("forget-authority"), Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(folder / "ca-key.pem"));
    EXPECT_FALSE(std::filesystem::exists(folder / "ca.crt"));
    auto* said = child<QLabel>("forget-result");
    // Visible only if the window around it is shown as well, so this covers what the user sees and
    // not just the label's text.
    EXPECT_TRUE(said->isVisible());
    EXPECT_TRUE(said->text().contains("must remove"));
}

}  // namespace
}  // namespace razorezi::testing
