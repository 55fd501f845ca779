/*
 * Builds the launcher's About window from plain Qt widgets and opens it without blocking the
 * caller. show_about stacks a header, a tagline, a scrolling column of text and a close row. The
 * column's content comes from about_sections, fed with the host's metadata, and the label width is
 * measured over all sections before the first row is built, so the rows line up across sections.
 * The builders return widgets without a parent; adding them to a layout or scroll area hands them
 * to the dialog, which destroys them along with itself.
 */
#include "launcher/about_dialog.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "about/identity.hpp"
#include "app/launcher_api.hpp"
#include "launcher/about_sections.hpp"
#include "launcher/logo.hpp"
#include "launcher/style.hpp"
#include "launcher/wrap_label.hpp"

namespace razorezi::launcher {

namespace {

constexpr int DIALOG_WIDTH = 480;
constexpr int DIALOG_HEIGHT = 750;
// The column starts 20 pixels from the dialog's left edge (the holder's margin in
// build_scroll_area), so 480 - 20 - 440 leaves 20 pixels for the vertical scroll bar. The
// horizontal bar is off, so a wider column could not be scrolled into view.
constexpr int COLUMN_WIDTH = 440;
constexpr int ROW_LABEL_CHARS = 15;
constexpr int VALUE_WRAP = 280;
// The column's 440 pixels less its side margins of 20 each. VALUE_WRAP takes 280 of these 400,
// which leaves 120 for the row label; change them together.
constexpr int TEXT_WRAP = 400;

QString qt(const std::string& text) { return QString::fromStdString(text); }

QLabel* label(const QString& text, const QFont& font, const char* fg, const char* bg) {
    auto* widget = new QLabel(text);
    widget->setFont(font);
    widget->setStyleSheet(colours(fg, bg));
    return widget;
}

QWidget* build_header(LauncherHost& host) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 15, 0, 5);
    row->setSpacing(10);
    row->addStretch(1);
    const QPixmap logo = load_logo(host, 60);
    // Without a logo the name stands alone, and the stretches on both sides still centre it.
    if (!logo.isNull()) {
        auto* picture = new QLabel;
        picture->setPixmap(logo);
        row->addWidget(picture);
    }
    row->addWidget(label(qt(std::string(APP_NAME)), helvetica(18, Weight::bold), PRODUCT_NAME_FG, BG));
    row->addStretch(1);
    return header;
}

// Width of the row labels' field: 15 characters, widened when a label would
// not fit (the rows stay aligned and no label is cut).
int row_label_width(const std::vector<AboutSection>& sections) {
    // Has to be the font build_row gives its captions, or the measured width would not match the
    // drawn text.
    const QFontMetrics metrics(helvetica(8, Weight::bold));
    int width = metrics.horizontalAdvance('0') * ROW_LABEL_CHARS;
    for (const AboutSection& section : sections) {
        // The colon is measured too, as build_row appends it. If a digit is 6 pixels wide, the
        // field starts at 90; a label of 95 pixels with its colon raises it to 97 for all rows.
        for (const auto& row : section.rows) width = std::max(width, metrics.horizontalAdvance(qt(row.first) + ":") + 2);
    }
    return width;
}

// One label/value row: the label in its fixed-width field, the value wrapped beside it.
QWidget* build_row(const std::string& name, const std::string& value, int label_width) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 1, 0, 1);
    line->setSpacing(0);
    const QFont bold = helvetica(8, Weight::bold);
    auto* caption = label(qt(name) + ":", bold, MUTED, FIELD_BG);
    caption->setObjectName("about-label");
    caption->setFixedWidth(label_width);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* shown = new WrapLabel(qt(value), VALUE_WRAP);
    // Each value has an object name of its own, such as about-value:Version, while the captions
    // share one. Renaming a row therefore changes the name its value is found by.
    shown->setObjectName(qt("about-value:" + name));
    shown->setFont(helvetica(8));
    shown->setStyleSheet(colours(BUTTON_FG, FIELD_BG));
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Top alignment keeps a one-line caption level with the first line of a value that wraps over
    // several.
    line->addWidget(caption, 0, Qt::AlignTop);
    line->addWidget(shown, 0, Qt::AlignTop);
    line->addStretch(1);
    return row;
}

// Adds one section to the content column: its title, then its rows or its text block.
void add_section(QVBoxLayout* column, const AboutSection& section, int label_width) {
    auto* title = label(qt(section.title).toUpper(), helvetica(9, Weight::bold), ACCENT, FIELD_BG);
    title->setObjectName("about-title");
    title->setContentsMargins(0, 10, 0, 5);
    column->addWidget(title);
    // The flag alone picks the branch: text is ignored when it is set, and rows are ignored when
    // it is not.
    if (section.show_vals) {
        for (const auto& [name, value] : section.rows) column->addWidget(build_row(name, value, label_width));
        return;
    }
    auto* block = new WrapLabel(qt(section.text), TEXT_WRAP);
    block->setObjectName(qt("about-text:" + section.title));
    block->setFont(helvetica(8));
    block->setStyleSheet(colours("#ccc", FIELD_BG));
    block->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    block->setContentsMargins(0, 2, 0, 2);
    column->addWidget(block);
}

QWidget* build_content(LauncherHost& host) {
    auto* content = new QWidget;
    content->setObjectName("about-content");
    content->setFixedWidth(COLUMN_WIDTH);
    content->setAttribute(Qt::WA_StyledBackground);
    // The #about-content selector limits this rule to the column itself, so the labels inside keep
    // the colours of their own style sheets.
    content->setStyleSheet(QString("#about-content { background: %1; }").arg(FIELD_BG));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 10, 20, 10);
    column->setSpacing(0);
    const auto sections = about_sections(host.web_meta());
    // Needed before the loop, because build_row fixes each caption's width as it creates it.
    const int label_width = row_label_width(sections);
    for (const AboutSection& section : sections) add_section(column, section, label_width);
    return content;
}

QWidget* build_scroll_area(LauncherHost& host) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->viewport()->setStyleSheet(QString("background: %1;").arg(FIELD_BG));
    // The scrollable region follows the content column's size.
    area->setWidgetResizable(false);
    // The area takes ownership of the column here. As it is told not to resize its widget,
    // adjustSize fits the column to the height its finished layout asks for.
    area->setWidget(build_content(host));
    area->widget()->adjustSize();
    auto* holder = new QWidget;
    auto* margins = new QHBoxLayout(holder);
    margins->setContentsMargins(20, 10, 0, 10);
    margins->addWidget(area);
    return holder;
}

QWidget* build_close_row(QDialog* dialog) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    auto* close = new QPushButton(QString::fromUtf8("\u2715  Close"));
    close->setObjectName("about-close");
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(button_style({BUTTON_FG, SECONDARY_BG, BUTTON_FG, SECONDARY_BG, 20, 5}));
    // close() rather than hide(): closing is what triggers the deletion set up in show_about.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    line->addStretch(1);
    line->addWidget(close);
    line->addStretch(1);
    return row;
}

}  // namespace

QDialog* show_about(QWidget* owner, LauncherHost& host) {
    auto* dialog = new QDialog(owner);
    dialog->setObjectName("about-dialog");
    // The returned pointer dangles once the user closes the dialog, so a caller that keeps it
    // needs a QPointer or the destroyed signal.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle("About Razorezi");
    dialog->setFixedSize(DIALOG_WIDTH, DIALOG_HEIGHT);
    dialog->setWindowModality(Qt::ApplicationModal);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, QColor(BG));
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(build_header(host));
    auto* tagline = label(qt(std::string(TAGLINE)), helvetica(9, Weight::normal, Slant::italic), MUTED, BG);
    tagline->setAlignment(Qt::AlignHCenter);
    tagline->setContentsMargins(0, 0, 0, 5);
    layout->addWidget(tagline);
    // The stretch of 1 gives the scroll area the height that the header, tagline and close row
    // leave over.
    layout->addWidget(build_scroll_area(host), 1);
    layout->addWidget(build_close_row(dialog));
    dialog->show();
    return dialog;
}

}  // namespace razorezi::launcher
