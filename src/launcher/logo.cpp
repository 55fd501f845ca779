#include "launcher/logo.hpp"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <exception>
#include <string>

#include "app/launcher_api.hpp"
#include "launcher/lanczos.hpp"
#include "launcher/style.hpp"

namespace razorezi::launcher {

namespace {

QImage decode_logo(LauncherHost& host) {
    std::string png;
    try {
        png = host.logo_png();
    } catch (const std::exception&) {
        return {};  // no logo picture: the callers show text only
    }
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()));
    return image;
}

// Scales the logo to width x height and lays it over the background, its
// alpha channel acting as the mask.
QPixmap over_background(const QImage& logo, int width, int height) {
    const QImage scaled = lanczos_resize(logo, width, height);
    if (scaled.isNull()) return {};
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(QColor(BG));
    QPainter painter(&canvas);
    painter.drawImage(0, 0, scaled);
    painter.end();
    return QPixmap::fromImage(canvas);
}

}  // namespace

QPixmap load_logo(LauncherHost& host, int width) {
    const QImage logo = decode_logo(host);
    if (logo.isNull() || logo.width() <= 0) return {};
    const int height = static_cast<int>(static_cast<long long>(logo.height()) * width / logo.width());
    return over_background(logo, width, height);
}

QPixmap window_icon_pixmap(LauncherHost& host) {
    const QImage logo = decode_logo(host);
    if (logo.isNull()) return {};
    return over_background(logo, 32, 32);
}

}  // namespace razorezi::launcher
