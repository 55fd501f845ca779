#pragma once

#include <QDialog>

namespace razorezi {
class LauncherHost;
}

namespace razorezi::launcher {

// Builds the About dialog over `owner`, shows it modal to the whole program
// and returns at once. The dialog deletes itself when closed.
QDialog* show_about(QWidget* owner, LauncherHost& host);

}  // namespace razorezi::launcher
