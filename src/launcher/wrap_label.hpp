#pragma once

#include <QLabel>

namespace razorezi::launcher {

// A label whose lines wrap at a fixed pixel width, at word boundaries where
// possible and inside a word otherwise (a long path still wraps). The label
// asks for the width of its longest line; line breaks in the text stay. The
// horizontal part of alignment() places each line.
class WrapLabel : public QLabel {
public:
    WrapLabel(const QString& text, int wrap_width, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int wrap_width_;
};

}  // namespace razorezi::launcher
