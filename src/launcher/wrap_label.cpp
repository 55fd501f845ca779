/*
 * Measures and paints the label's text through one routine, lay_out, so that the size asked for
 * and the lines drawn break at the same places. sizeHint and paintEvent each call it with the
 * current text, font and wrap width and drop the layouts afterwards. Nothing is cached between the
 * two, and wrapping follows wrap_width_, not the width the widget was actually given.
 */
#include "launcher/wrap_label.hpp"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <memory>
#include <vector>

namespace razorezi::launcher {

namespace {

using Paragraphs = std::vector<std::unique_ptr<QTextLayout>>;

// Lays the text out in lines no wider than `width`, one layout per paragraph.
// Returns the size the lines need.
QSizeF lay_out(const QString& text, const QFont& font, int width, Paragraphs& paragraphs) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal y = 0;
    qreal widest = 0;
    for (const QString& paragraph : text.split('\n')) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->beginLayout();
        // createLine() returns an invalid line once the paragraph's text is used up. The width
        // must be set before the height and natural width are read, because it decides which text
        // the line takes. y is not reset between paragraphs, so every line's position counts from
        // the top of the whole text.
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout->endLayout();
        paragraphs.push_back(std::move(layout));
    }
    return {widest, y};
}

}  // namespace

WrapLabel::WrapLabel(const QString& text, int wrap_width, QWidget* parent)
    : QLabel(text, parent), wrap_width_(wrap_width) {}

QSize WrapLabel::sizeHint() const {
    Paragraphs paragraphs;
    const QSizeF lines = lay_out(text(), font(), wrap_width_, paragraphs);
    const QMargins margins = contentsMargins();
    return QSize(static_cast<int>(std::ceil(lines.width())) + margins.left() + margins.right(),
                 static_cast<int>(std::ceil(lines.height())) + margins.top() + margins.bottom());
}

QSize WrapLabel::minimumSizeHint() const { return sizeHint(); }

void WrapLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);  // background and frame, without QLabel's own text
    Paragraphs paragraphs;
    const QSizeF lines = lay_out(text(), font(), wrap_width_, paragraphs);
    const QRect area = contentsRect();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const Qt::Alignment align = alignment();
    qreal top = area.top();
    if (align & Qt::AlignVCenter) top += (area.height() - lines.height()) / 2;
    for (const auto& layout : paragraphs) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            qreal left = area.left();
            // In an area 200 wide, a line of 120 starts 40 in when centred and 80 in when aligned
            // right.
            if (align & Qt::AlignHCenter) left += (area.width() - line.naturalTextWidth()) / 2;
            if (align & Qt::AlignRight) left += area.width() - line.naturalTextWidth();
            // draw() adds the line's own position to this point, so the same top serves every
            // line.
            line.draw(&painter, QPointF(left, top));
        }
    }
}

}  // namespace razorezi::launcher
