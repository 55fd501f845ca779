/*
 * Turns mouse, focus and key events on a text or picture label into a clicked() signal and a
 * change of colour. Pointer and keyboard focus share the hover colour, so each leaving handler
 * checks that the other is gone before it restores the resting one.
 */
#include "launcher/clickable_label.hpp"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "launcher/style.hpp"

namespace razorezi::launcher {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

void ClickableLabel::set_link_colours(const char* rest, const char* hover, const char* background) {
    // The pointers are stored, not the text, so the strings must outlive the label, as constants
    // do.
    rest_ = rest;
    hover_ = hover;
    background_ = background;
    show_colour(rest_);
}

void ClickableLabel::make_keyboard_reachable() { setFocusPolicy(Qt::StrongFocus); }

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the label and released outside does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::enterEvent(QEnterEvent* event) {
    show_colour(hover_);
    QLabel::enterEvent(event);
}

void ClickableLabel::leaveEvent(QEvent* event) {
    if (!hasFocus()) show_colour(rest_);  // keyboard focus keeps the pointer's colour
    QLabel::leaveEvent(event);
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (focusPolicy() != Qt::NoFocus && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickableLabel::focusInEvent(QFocusEvent* event) {
    show_colour(hover_);
    QLabel::focusInEvent(event);
}

void ClickableLabel::focusOutEvent(QFocusEvent* event) {
    if (!underMouse()) show_colour(rest_);  // the pointer keeps its colour
    QLabel::focusOutEvent(event);
}

void ClickableLabel::show_colour(const char* fg) {
    // A label without link colours, such as the launcher's QR code, keeps the style sheet it was
    // given.
    if (fg == nullptr) return;
    setStyleSheet(colours(fg, background_));
}

}  // namespace razorezi::launcher
