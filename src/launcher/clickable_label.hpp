#pragma once

#include <QLabel>

class QKeyEvent;
class QFocusEvent;

namespace razorezi::launcher {

// A label that acts as a link: pointing-hand cursor, clicked() on a left
// click, and an optional text colour while the pointer is over it. One made
// reachable by keyboard also takes the focus with Tab, shows it in the
// pointer's colour, and is clicked with Space or Enter.
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent = nullptr);

    // Text colours at rest and under the pointer, on the given background.
    void set_link_colours(const char* rest, const char* hover, const char* background);
    // For a link that leads where no button does.
    void make_keyboard_reachable();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void show_colour(const char* fg);

    const char* rest_ = nullptr;
    const char* hover_ = nullptr;
    const char* background_ = nullptr;
};

}  // namespace razorezi::launcher
