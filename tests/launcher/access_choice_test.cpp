// The access choice: listed before Start, handed to the core, remembered
// for the next run, and shown while the share runs.

#include <QComboBox>
#include <QLabel>
#include <QSettings>

#include "launcher/access_choice.hpp"
#include "window_fixture.hpp"

namespace razorezi::testing {
namespace {

using AccessChoiceTest = WindowTest;

// Nothing is chosen before the first check, so it sees the row the window starts with.
TEST_F(AccessChoiceTest, ListsEveryModeWithItsLineAndStartsAtFull) {
    open_window();
    auto* list = child<QComboBox>("access-choice");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentData().toString(), "full");
    std::vector<std::string> explained;
    for (int i = 0; i < list->count(); ++i) {
        // The explanation label follows the selected row, so each row is selected before its text
        // is read.
        list->setCurrentIndex(i);
        explained.push_back(child<QLabel>("access-explanation")->text().toStdString());
    }
    // Compared as whole lists, so the order of the rows counts as well as their texts.
    EXPECT_EQ(explained, (std::vector<std::string>{std::string(access_mode_summary(AccessMode::full)),
                                                   std::string(access_mode_summary(AccessMode::view)),
                                                   std::string(access_mode_summary(AccessMode::dropbox)),
                                                   std::string(access_mode_summary(AccessMode::pin))}));
}

TEST_F(AccessChoiceTest, TheChosenModeRunsIsShownAndIsRememberedForTheNextRun) {
    // Full comes last, when pin is the value kept, so that choosing it is a real change of row and
    // not just the state of a fresh window.
    for (const AccessMode mode : {AccessMode::view, AccessMode::dropbox, AccessMode::pin, AccessMode::full}) {
        SCOPED_TRACE(std::string(access_mode_name(mode)));
        open_window();
        auto* list = child<QComboBox>("access-choice");
        // The row is looked up by the mode's name, so this test does not depend on the order of
        // the list. The name is read up to its terminating zero, as only the pointer is passed.
        list->setCurrentIndex(list->findData(QString::fromUtf8(access_mode_name(mode).data())));
        window->set_folder_text(folder_text());
        QTest::mouseClick(child<QPushButton>("start-button"), Qt::LeftButton);
        ASSERT_TRUE(window->running());
        EXPECT_EQ(host.config().access, mode);
        EXPECT_EQ(child<QLabel>("access-label")->text(), launcher::access_running_text(mode));
        EXPECT_EQ(QSettings("Razorezi", "launcher").value("access").toString().toStdString(), access_mode_name(mode));
        // The window is destroyed so that the next one has to find the choice again, instead of
        // still holding it in its list.
        window.reset();
        host.drop_server();
        // The next window starts at the choice kept.
        open_window();
        EXPECT_EQ(child<QComboBox>("access-choice")->currentData().toString().toStdString(), access_mode_name(mode));
        window.reset();
    }
}

TEST_F(AccessChoiceTest, AKeptValueThatNamesNoModeStartsAtFull) {
    // Written before the window opens, so that the window meets the unknown name when it picks its
    // starting row.
    QSettings("Razorezi", "launcher").setValue("access", "everything");
    open_window();
    EXPECT_EQ(child<QComboBox>("access-choice")->currentData().toString(), "full");
}

}  // namespace
}  // namespace razorezi::testing
