/*
 * Shows the window and blocks in a local event loop until finished() quits it, then reads the
 * result while the window still exists.
 */
#include "launcher/run_launcher.hpp"

#include <QEventLoop>

#include "launcher/launcher_window.hpp"

namespace razorezi::launcher {

LaunchResult launch_gui(LauncherHost& host) {
    LauncherWindow window(host);
    QEventLoop loop;
    QObject::connect(&window, &LauncherWindow::finished, &loop, &QEventLoop::quit);
    window.centre();
    window.show();
    window.centre();
    loop.exec();
    return window.result();
}

}  // namespace razorezi::launcher
