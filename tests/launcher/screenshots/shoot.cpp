// Drives the launcher on a real X display (Xvfb) over the real core and
// saves what the screen shows: the setup state, the running state, its
// address choice opened, the connection help and the About dialog.
// Usage: launcher_screenshots OUTPUT_FOLDER
// Run inside the loopback-only namespace: it starts the servers.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QAbstractItemView>
#include <QScreen>
#include <QtTest/QTest>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "../test_host.hpp"
#include "launcher/launcher_window.hpp"

namespace {

using razorezi::launcher::LauncherWindow;

// Saves what the X server shows of a window (its own pixels, no decorations).
bool shoot(QWidget* window, const QString& file) {
    if (!QTest::qWaitForWindowExposed(window)) return false;
    QTest::qWait(300);  // let the last paint reach the server
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    if (shot.isNull() || !shot.save(file, "PNG")) return false;
    std::cout << "saved " << file.toStdString() << " (" << shot.width() << " x " << shot.height() << ")\n";
    return true;
}

// Saves the screen's pixels under a window and the popup it opened (a
// popup is a window of its own, beside its owner's).
bool shoot_with_popup(QWidget* window, QWidget* popup, const QString& file) {
    if (!QTest::qWaitForWindowExposed(popup)) return false;
    QTest::qWait(300);
    const QRect area = window->frameGeometry().united(popup->frameGeometry());
    const QPixmap shot = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (shot.isNull() || !shot.save(file, "PNG")) return false;
    std::cout << "saved " << file.toStdString() << " (" << shot.width() << " x " << shot.height() << ")\n";
    return true;
}

std::filesystem::path make_share() {
    const auto share = std::filesystem::temp_directory_path() / "razorezi-screenshots" / "Family Photos 2025";
    std::filesystem::create_directories(share);
    return share;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    setenv("RAZOREZI_NO_BROWSER", "1", 1);
    QApplication application(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));

    razorezi::testing::TestHost host;
    // A laptop on Wi-Fi that also runs Docker and a VPN (the addresses are
    // only shown: the servers listen inside the loopback-only namespace).
    host.config().lan_addresses = {{"wlan0", "192.168.1.20", false},
                                   {"docker0", "172.17.0.1", true},
                                   {"tailscale0", "100.101.102.103", true}};
    host.config().lan_ip = "192.168.1.20";
    host.config().http_port = 8080;
    host.config().ws_port = 8081;

    LauncherWindow window(host);
    window.show();
    window.centre();
    window.set_folder_text(QString::fromStdString(make_share().string()));
    bool ok = shoot(&window, out.filePath("launcher-setup.png"));

    window.findChild<QPushButton*>("start-button")->click();
    ok = ok && window.running() && shoot(&window, out.filePath("launcher-running.png"));

    auto* choice = window.findChild<QComboBox*>("address-choice");
    if (choice != nullptr) choice->showPopup();
    QWidget* popup = choice != nullptr ? choice->view()->window() : nullptr;
    ok = ok && popup != nullptr && shoot_with_popup(&window, popup, out.filePath("launcher-address-choice.png"));
    if (choice != nullptr) choice->hidePopup();

    window.show_connect_help();
    auto* help = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ok = ok && help != nullptr && shoot(help, out.filePath("launcher-connect-help.png"));
    if (help != nullptr) help->close();

    host.post_text("https://example.com/recipes/pancakes \u2013 the one from the phone");
    window.findChild<QPushButton*>("text-board-button")->click();
    auto* board = window.findChild<QWidget*>("text-board-panel");
    if (board != nullptr) {
        QTest::qWait(700);  // the list reads the board every half second
        ok = ok && shoot(board, out.filePath("launcher-text-board.png"));
        board->close();
    }

    window.show_about();
    auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ok = ok && about != nullptr && shoot(about, out.filePath("launcher-about.png"));
    if (about != nullptr) about->close();

    window.stop_sharing();
    return ok ? 0 : 1;
}
