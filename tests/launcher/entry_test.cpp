// The plugin's exported entry point, run the way the core's loader runs it:
// the window's event loop ends with the result that start-up acts on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "launcher/launcher_window.hpp"
#include "test_host.hpp"

namespace razorezi::testing {
namespace {

// Runs the plugin's entry point as a blocking call and checks how it ends: the returned result,
// the printed text and the state left behind. A callback queued on a zero timer fires once the
// event loop turns, finds the visible launcher among the top-level widgets and clicks or closes
// it. That ends the loop, so the entry point returns its result to the test.
launcher::LauncherWindow* shown_launcher() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<launcher::LauncherWindow*>(widget);
        if (window != nullptr && window->isVisible()) return window;
    }
    return nullptr;
}

// Runs the entry point; `drive` acts on the window once its loop runs.
int launch_and_drive(TestHost& host, std::function<void(launcher::LauncherWindow&)> drive) {
    bool driven = false;
    // Queued before the blocking call below, since nothing after that call runs until the loop has
    // ended. Capturing by reference works because these locals live until then.
    QTimer::singleShot(0, [&] {
        launcher::LauncherWindow* window = shown_launcher();
        if (window == nullptr) return;
        driven = true;
        drive(*window);
    });
    const int result = razorezi_launch_gui(&host);
    EXPECT_TRUE(driven) << "no launcher window was shown";
    return result;
}

TEST(LauncherEntry, ClosingBeforeSharingPrintsExitingAndAsksToExit) {
    TestHost host;
    detect_for_test(host.config());
    ::testing::internal::CaptureStdout();
    const int result = launch_and_drive(host, [](launcher::LauncherWindow& window) { window.close(); });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  Exiting.\n");
    EXPECT_EQ(result, static_cast<int>(LaunchResult::exit_requested));
    EXPECT_EQ(host.start_calls, 0);
}

TEST(LauncherEntry, StopAfterSharingEndsTheLoopAsStopped) {
    TestHost host;
    detect_for_test(host.config());
    host.qr_answer = [](const std::string&, std::string& error) {
        error = "not needed here";
        return std::string();
    };
    const auto folder = std::filesystem::temp_directory_path();
    ::testing::internal::CaptureStdout();
    const int result = launch_and_drive(host, [&](launcher::LauncherWindow& window) {
        window.set_folder_text(QString::fromStdString(folder.string()));
        window.findChild<QPushButton*>("start-button")->click();
        // click() runs its handlers before it returns, so sharing has already started when the
        // Stop button is looked up.
        window.findChild<QPushButton*>("stop-button")->click();
    });
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, static_cast<int>(LaunchResult::stopped));
    // Searched for rather than compared whole, because starting and the refused QR code may print
    // lines of their own.
    EXPECT_NE(out.find("\n  \U0001F44B Razorezi stopped.\n"), std::string::npos) << out;
    EXPECT_FALSE(accepts_connections(host.config().http_port));
    EXPECT_EQ(shown_launcher(), nullptr);
}

}  // namespace
}  // namespace razorezi::testing
