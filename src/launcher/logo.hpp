#pragma once

#include <QPixmap>

namespace razorezi {
class LauncherHost;
}

namespace razorezi::launcher {

// The logo image scaled to `width` (height in proportion, rounded down) and
// laid over the window background. Null when no picture can be made.
QPixmap load_logo(LauncherHost& host, int width);

// The logo squeezed into 32 x 32 over the window background, for the window
// icon. Null when no picture can be made.
QPixmap window_icon_pixmap(LauncherHost& host);

}  // namespace razorezi::launcher
