#include "launcher/clickable_label.hpp"

#include <QMouseEvent>

#include "launcher/style.hpp"

namespace razorezi::launcher {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

void ClickableLabel::set_link_colours(const char* rest, const char* hover, const char* background) {
    rest_ = rest;
    hover_ = hover;
    background_ = background;
    show_colour(rest_);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::enterEvent(QEnterEvent* event) {
    show_colour(hover_);
    QLabel::enterEvent(event);
}

void ClickableLabel::leaveEvent(QEvent* event) {
    show_colour(rest_);
    QLabel::leaveEvent(event);
}

void ClickableLabel::show_colour(const char* fg) {
    if (fg == nullptr) return;
    setStyleSheet(colours(fg, background_));
}

}  // namespace razorezi::launcher
