// "Phone cannot connect?": the help dialog and the public network warning.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>

#include "launcher/connect_help.hpp"
#include "window_fixture.hpp"

namespace razorezi::testing {
namespace {

using ConnectHelpTest = WindowTest;

// Keeps the order of the topics, so comparing with the dialog's titles checks the order too.
QStringList titles_of(const std::vector<launcher::HelpTopic>& topics) {
    QStringList titles;
    for (const auto& topic : topics) titles << topic.title;
    return titles;
}

// The words must stand together in one title or one advice text; a phrase split between the two
// does not count. Case is ignored.
bool mentions(const std::vector<launcher::HelpTopic>& topics, const QString& words) {
    for (const auto& topic : topics) {
        if (topic.title.contains(words, Qt::CaseInsensitive) || topic.advice.contains(words, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The system is passed as an argument, so both lists are checked on whichever platform the test
// runs.
TEST(ConnectHelpTopics, CoverTheNetworkVpnsTheAddressAndEachSystemsFirewall) {
    using launcher::HelpSystem;
    const auto windows = launcher::connect_help_topics(HelpSystem::windows);
    const auto other = launcher::connect_help_topics(HelpSystem::other);
    for (const auto* topics : {&windows, &other}) {
        for (const char* words : {"same Wi-Fi", "guest", "isolation", "VPN", "address list", ".local", "firewall"})
            EXPECT_TRUE(mentions(*topics, words)) << words << " in " << titles_of(*topics).join(", ").toStdString();
    }
    // These belong to Windows alone. As mentions ignores case and matches parts of words, even
    // "public" in ordinary advice for the other systems would fail the second check.
    for (const char* words : {"Public", "Private network", "Windows asks", "Allow an app through the firewall"}) {
        EXPECT_TRUE(mentions(windows, words)) << words;
        EXPECT_FALSE(mentions(other, words)) << words;
    }
}

TEST_F(ConnectHelpTest, TheLinkOpensTheHelpAndCloseClosesIt) {
    start_sharing();
    // No dialog exists yet, so the one found after the click was opened by it.
    EXPECT_EQ(window->findChild<QDialog*>("connect-help"), nullptr);
    QTest::mouseClick(child<QLabel>("help-link"), Qt::LeftButton);
    auto* dialog = child<QDialog>("connect-help");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    QStringList shown;
    for (auto* title : dialog->findChildren<QLabel*>("help-title")) shown << title->text();
    EXPECT_EQ(shown, titles_of(launcher::connect_help_topics(launcher::this_system())));

    QPointer<QDialog> watched(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>("help-close"), Qt::LeftButton);
    // Delivering one round can post further deletions, so up to three are run. The limit makes a
    // dialog that stays fail the check below instead of hanging the test.
    for (int round = 0; round < 3 && watched; ++round) QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());  // closed and gone
    // Closing the help must leave the share running.
    EXPECT_TRUE(window->running());
}

// The help is where no button leads: Tab reaches it and Space or Enter
// opens it, for those who do not use a pointer.
TEST_F(ConnectHelpTest, TheKeyboardReachesAndOpensTheHelp) {
    start_sharing();
    auto* help = child<QLabel>("help-link");
    bool in_tab_chain = false;
    // The focus chain is a ring, so the walk ends on returning to the window. It also holds
    // widgets that Tab skips, which is why the focus policy is tested as well.
    for (QWidget* next = window->nextInFocusChain(); next != window.get(); next = next->nextInFocusChain())
        in_tab_chain = in_tab_chain || (next == help && (next->focusPolicy() & Qt::TabFocus));
    EXPECT_TRUE(in_tab_chain);
    for (const auto key : {Qt::Key_Space, Qt::Key_Return}) {
        QTest::keyClick(help, key);
        auto* dialog = window->findChild<QDialog*>("connect-help");
        ASSERT_NE(dialog, nullptr) << key;
        EXPECT_TRUE(dialog->isVisible());
        QPointer<QDialog> watched(dialog);
        dialog->accept();
        for (int round = 0; round < 3 && watched; ++round) QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The dialog must be gone before the next key; otherwise findChild could return the old
        // one and Return would pass without opening anything.
        ASSERT_TRUE(watched.isNull());
    }
    // Any other key must open nothing. Both earlier dialogs are destroyed by now, so a dialog
    // found here could only be new.
    QTest::keyClick(help, Qt::Key_A);
    EXPECT_EQ(window->findChild<QDialog*>("connect-help"), nullptr);
}

TEST_F(ConnectHelpTest, APublicNetworkIsNamedWithWhatToDo) {
    // The accented letter also checks that the name is read as UTF-8 on its way to the label.
    host.public_network_answer = "Caf\u00e9 Wi-Fi";
    start_sharing();
    const QString warning = child<QLabel>("public-network")->text();
    EXPECT_TRUE(warning.contains(QString::fromUtf8("\u201CCaf\u00e9 Wi-Fi\u201D as Public"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains("Private network")) << warning.toStdString();
}

TEST_F(ConnectHelpTest, NoPublicNetworkNoWarning) {
    // An empty answer means that no public network was found.
    host.public_network_answer = "";
    start_sharing();
    EXPECT_EQ(window->findChild<QLabel*>("public-network"), nullptr);
}

}  // namespace
}  // namespace razorezi::testing
