// The About dialog: its sections come from the metadata record and the
// identity constants; INFO opens it modal in both states.

#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>
#include <map>

#include "about/identity.hpp"
#include "launcher/about_sections.hpp"
#include "window_fixture.hpp"

namespace razorezi::testing {
namespace {

using launcher::about_sections;

// Every row shows the value of the right key: each key of a synthetic
// record carries a value of its own, so a row reading the wrong key fails.
TEST(AboutSections, RowsReadTheirOwnKeys) {
    launcher::MetaRecord meta;
    // The keys come from get_web_meta itself, so a key renamed there leaves its row without the
    // value expected below.
    for (const auto& [key, value] : get_web_meta(RunAddress{})) meta.emplace_back(key, "value of " + key);
    const auto sections = about_sections(meta);
    // Stops the test on a wrong count, since the loop indexes titles, which has five entries, and
    // the last checks read sections 3 and 4.
    ASSERT_EQ(sections.size(), 5u);
    const std::vector<std::string> titles = {"Core Information", "Technical Information", "Legal Information",
                                             "Terms of Use", "Privacy Notice"};
    std::map<std::string, std::string> shown;
    for (size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i].title, titles[i]);
        // The rows of all sections land in one map, so the comparison catches missing, extra and
        // wrong rows, but not a wrong order or a row in the wrong section.
        for (const auto& [label, value] : sections[i].rows) shown[label] = value;
    }
    const std::map<std::string, std::string> expected = {
        {"App Name", "Razorezi"},  // the constants, not the record
        {"Tagline", std::string(TAGLINE)},
        {"Release Date", std::string(DATE)},
        {"Version", "value of Version"},
        {"Build Number", "value of Build"},
        {"Author/Designer", "value of Author"},
        {"Company Name", "value of Company"},
        {"Website", "value of Website"},
        {"Support Email", "value of Support"},
        {"Server Version", "value of Server"},
        {"Runtime Version", "value of Runtime"},
        {"Operating System", "value of OS"},
        {"Local IP Address", "value of IP"},
        {"HTTP Port", "value of HTTP Port"},
        {"WebSocket Port", "value of WS Port"},
        {"Copyright", "value of Copyright"},
        {"License Type", "value of License"},
    };
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(sections[3].show_vals);
    EXPECT_EQ(sections[3].text, TERMS);
    EXPECT_EQ(sections[4].text, PRIVACY);
}

using AboutDialog = WindowTest;

// Clicks the info button and returns the dialog that is modal afterwards, or null when there is
// none. The click is delivered synchronously, so a dialog run by a blocking exec() would keep this
// function from returning while it is open.
QDialog* open_about(QWidget* window) {
    QTest::mouseClick(window->findChild<QPushButton*>("info-button"), Qt::LeftButton);
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
}

// A row that is not there reads "<missing>", so the comparison fails with a readable text instead
// of a null pointer crash.
QString shown_value(QDialog* dialog, const char* row) {
    auto* label = dialog->findChild<QLabel*>(QString("about-value:") + row);
    return label == nullptr ? QString("<missing>") : label->text();
}

// Opened before sharing, the dialog already shows the detected address and ports.
TEST_F(AboutDialog, OpensModalFromSetupWithDetectedPorts) {
    // Set before the window exists, and no share is started in this test, so the dialog has to
    // take the ports from the configuration.
    host.config().http_port = 8123;
    host.config().ws_port = 8124;
    open_window();
    QDialog* dialog = open_about(window.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "About Razorezi");
    EXPECT_EQ(dialog->size(), QSize(480, 750));
    // Equal limits mean the user cannot resize the dialog.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(shown_value(dialog, "HTTP Port"), "8123");
    EXPECT_EQ(shown_value(dialog, "WebSocket Port"), "8124");
    EXPECT_EQ(shown_value(dialog, "Local IP Address"), "127.0.0.1");
    EXPECT_EQ(shown_value(dialog, "Version"), "2.0.0");
    auto* terms = dialog->findChild<QLabel*>("about-text:Terms of Use");
    ASSERT_NE(terms, nullptr);
    EXPECT_EQ(terms->text().toStdString(), TERMS);

    QStringList titles;
    // The titles share one object name, so the list holds every section and the comparison also
    // covers their order and the upper case.
    for (auto* title : dialog->findChildren<QLabel*>("about-title")) titles << title->text();
    EXPECT_EQ(titles, QStringList({"CORE INFORMATION", "TECHNICAL INFORMATION", "LEGAL INFORMATION",
                                   "TERMS OF USE", "PRIVACY NOTICE"}));

    // Every row label shows whole, and all of them share one field width.
    const auto captions = dialog->findChildren<QLabel*>("about-label");
    // One caption for each of the 17 rows expected in the test above. Without the count, an empty
    // list would pass the loop unchecked.
    ASSERT_EQ(captions.size(), 17);
    for (auto* caption : captions) {
        // The text measured in the label's own font must fit the label's width, or it would be cut
        // off.
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width())
            << caption->text().toStdString();
        EXPECT_EQ(caption->width(), captions.front()->width());
    }

    // QPointer becomes null when its object is destroyed, which tells a deleted dialog from one
    // that is merely hidden.
    QPointer<QDialog> watched(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>("about-close"), Qt::LeftButton);
    // Deferred deletes wait for an event loop, which this test does not run, so they are delivered
    // by hand before the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AboutDialog, OpensFromTheRunningStateToo) {
    // Every QR request fails here, and the share must be running all the same.
    host.qr_answer = [](const std::string&, std::string& error) {
        error = "no QR in this test";
        return std::string();
    };
    open_window();
    window->set_folder_text(folder_text());
    ::testing::internal::CaptureStdout();
    // Standard output is captured around the start and dropped, which keeps anything printed there
    // out of the test's own output.
    window->start_sharing();
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(window->running());
    QDialog* dialog = open_about(window.get());
    ASSERT_NE(dialog, nullptr);
    // Compared with the configuration as it stands after the start, so the test does not rely on a
    // fixed port.
    EXPECT_EQ(shown_value(dialog, "HTTP Port").toStdString(), std::to_string(host.config().http_port));
    dialog->close();
}

}  // namespace
}  // namespace razorezi::testing
