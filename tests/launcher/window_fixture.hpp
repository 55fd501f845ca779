#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QtTest/QTest>
#include <filesystem>
#include <memory>

#include "launcher/launcher_window.hpp"
#include "test_host.hpp"

namespace razorezi::testing {

// A launcher window over a TestHost, its settings as start-up leaves them, and a
// temporary folder to share.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        detect_for_test(host.config());
        static int serial = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("razorezi-launcher-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The launcher's remembered choices go to a folder of this test's own.
        settings = folder.string() + "-settings";
        std::filesystem::remove_all(settings);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings.string()));
    }
    void TearDown() override {
        window.reset();
        host.drop_server();
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(settings);
    }

    launcher::LauncherWindow& open_window() {
        window = std::make_unique<launcher::LauncherWindow>(host);
        window->show();
        return *window;
    }

    // Chooses the folder and starts sharing through the Start button.
    void start_sharing() {
        open_window();
        window->set_folder_text(folder_text());
        QTest::mouseClick(child<QPushButton>("start-button"), Qt::LeftButton);
        ASSERT_TRUE(window->running());
    }

    template <typename Widget>
    Widget* child(const char* name) {
        auto* found = window->findChild<Widget*>(name);
        EXPECT_NE(found, nullptr) << "no widget named " << name;
        return found;
    }

    // The colour a widget shows a few pixels inside its top-left corner.
    static QColor colour_inside(QWidget* widget) { return widget->grab().toImage().pixelColor(2, 2); }

    QString folder_text() const { return QString::fromStdString(folder.string()); }

    TestHost host;
    std::filesystem::path folder;
    std::filesystem::path settings;
    std::unique_ptr<launcher::LauncherWindow> window;
};

}  // namespace razorezi::testing
