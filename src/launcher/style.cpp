/*
 * Builds the launcher's fonts and style sheet strings. Both font functions take their family from
 * a preference list matched against the installed families, and add a style hint for Qt's own font
 * matching. The style functions fill colours and margins into text templates.
 */
#include "launcher/style.hpp"

#include <QFontDatabase>
#include <QStringList>

namespace razorezi::launcher {

namespace {

QString first_installed(const QStringList& preferred, QFontDatabase::SystemFont fallback) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : preferred) {
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    }
    return QFontDatabase::systemFont(fallback).family();
}

const QString& sans_family() {
    // The static runs the lookup once, on the first call. QFontDatabase needs the application
    // object by then, so no font may be requested earlier.
    static const QString family = first_installed(
        {"Helvetica", "Arial", "Liberation Sans", "Nimbus Sans", "DejaVu Sans", "Noto Sans"},
        QFontDatabase::GeneralFont);
    return family;
}

const QString& mono_family() {
    static const QString family = first_installed(
        {"Courier", "Courier New", "Liberation Mono", "Nimbus Mono PS", "DejaVu Sans Mono", "Noto Sans Mono"},
        QFontDatabase::FixedFont);
    return family;
}

}  // namespace

QFont helvetica(int points, Weight weight, Slant slant) {
    QFont font(sans_family(), points, weight == Weight::bold ? QFont::Bold : QFont::Normal,
               slant == Slant::italic);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont courier(int points) {
    QFont font(mono_family(), points);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

// The four-string arg() fills %1 to %4 in one pass, then each later arg() takes the lowest marker
// left: pad_x goes to %5 and pad_y to %6. The template has %6 first because padding lists the
// vertical value before the horizontal one.
QString button_style(const ButtonLook& look) {
    // The disabled look repeats the resting one: the window decides the
    // colours of a disabled button itself.
    return QString("QPushButton { color: %1; background: %2; border: none; padding: %6px %5px; }"
                   "QPushButton:disabled { color: %1; background: %2; }"
                   "QPushButton:pressed { color: %3; background: %4; }")
        .arg(look.fg, look.bg, look.active_fg, look.active_bg)
        .arg(look.pad_x)
        .arg(look.pad_y);
}

QString colours(const char* fg, const char* bg) {
    return QString("color: %1; background: %2;").arg(fg, bg);
}

}  // namespace razorezi::launcher
