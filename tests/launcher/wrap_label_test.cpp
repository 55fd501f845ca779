// Wrapped labels: lines stop at the wrap width, even inside a long word such
// as a path, and the label's height grows with its lines.

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "launcher/style.hpp"
#include "launcher/wrap_label.hpp"

namespace razorezi::testing {
namespace {

TEST(WrapLabel, LinesStayWithinTheWrapWidth) {
    struct Case {
        QString text;
        int min_lines;
        int max_lines;
    };
    const QString path = "/home/someone/" + QString(120, 'x') + "/Family Photos";
    const Case cases[] = {
        {"Razorezi", 1, 1},
        {"", 1, 1},
        {"Unauthorized redistribution, reverse engineering, or modification of this software", 2, 3},
        {path, 3, 8},  // no blank for most of it: wraps inside the word
        {"first\n\nthird", 3, 3},  // the empty line stays
    };
    const QFont font = launcher::helvetica(8);
    const int line_height = QFontMetrics(font).lineSpacing();
    for (const Case& c : cases) {
        launcher::WrapLabel label(c.text, 210);
        label.setFont(font);
        const QSize size = label.sizeHint();
        EXPECT_LE(size.width(), 210) << c.text.toStdString();
        const int lines = (size.height() + line_height / 2) / line_height;
        EXPECT_GE(lines, c.min_lines) << c.text.toStdString();
        EXPECT_LE(lines, c.max_lines) << c.text.toStdString();
    }
}

TEST(WrapLabel, MarginsAddToTheTextSize) {
    launcher::WrapLabel label("No folder selected", 210);
    label.setFont(launcher::helvetica(8));
    const QSize bare = label.sizeHint();
    label.setContentsMargins(8, 6, 8, 6);
    EXPECT_EQ(label.sizeHint(), bare + QSize(16, 12));
}

}  // namespace
}  // namespace razorezi::testing
