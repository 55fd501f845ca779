/*
 * Offers the access modes in a drop-down with one explanatory line beneath, and carries the choice
 * between runs through QSettings. A mode travels as its short name, both as the data behind each
 * list entry and as the stored setting, and is parsed back when read. Picking another entry
 * refreshes the line but stores nothing; that waits until remember() is called.
 */
#include "launcher/access_choice.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

#include "launcher/style.hpp"

namespace razorezi::launcher {

namespace {

QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The list's wording of each mode.
QString title_of(AccessMode mode) {
    switch (mode) {
        case AccessMode::full: return "Full access";
        case AccessMode::view: return "View only";
        case AccessMode::dropbox: return "Drop box (upload only)";
        case AccessMode::pin: return "PIN before anything";
    }
    return "Full access";
}

AccessMode remembered_mode() {
    const QSettings settings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION);
    // With nothing stored this reads "full"; a stored word that names no mode parses to nullopt
    // and ends at the same mode.
    const QString kept = settings.value(ACCESS_SETTING, "full").toString();
    return parse_access_mode(kept.toStdString()).value_or(AccessMode::full);
}

}  // namespace

AccessChoice::AccessChoice(const QFont& font, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* caption = new QLabel(QString::fromUtf8("\U0001F6E1\uFE0F Visitors:"));
    caption->setFont(font);
    caption->setStyleSheet(colours(FG, BG));
    list_ = new QComboBox;
    list_->setObjectName("access-choice");
    list_->setFont(font);
    list_->setToolTip("What other devices may do with the shared folder");
    // The name kept as data is what choose() searches for and mode() parses, so the visible titles
    // can be reworded freely.
    for (const AccessMode mode : ALL_ACCESS_MODES)
        list_->addItem(title_of(mode), text_of(access_mode_name(mode)));
    row->addWidget(caption);
    row->addWidget(list_, 1);
    column->addLayout(row);
    explanation_ = new QLabel;
    explanation_->setObjectName("access-explanation");
    explanation_->setWordWrap(true);
    QFont small = font;
    // One point below the given font but not under 6: 9 gives 8, 6 stays 6.
    small.setPointSize(qMax(6, font.pointSize() - 1));
    explanation_->setFont(small);
    explanation_->setStyleSheet(colours(MUTED, BG));
    column->addWidget(explanation_);
    connect(list_, &QComboBox::currentIndexChanged, this, &AccessChoice::explain);
    choose(remembered_mode());
    // Needed even after choose(): if the remembered mode is already the current entry, the index
    // does not change and no signal fires.
    explain();
}

AccessMode AccessChoice::mode() const {
    return parse_access_mode(list_->currentData().toString().toStdString()).value_or(AccessMode::full);
}

void AccessChoice::choose(AccessMode mode) { list_->setCurrentIndex(list_->findData(text_of(access_mode_name(mode)))); }

void AccessChoice::remember() const {
    QSettings settings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION);
    settings.setValue(ACCESS_SETTING, text_of(access_mode_name(mode())));
}

void AccessChoice::explain() { explanation_->setText(text_of(access_mode_summary(mode()))); }

QString access_running_text(AccessMode mode) {
    return QString::fromUtf8("\U0001F6E1\uFE0F Access: ") + text_of(access_mode_name(mode)) + " \u2014 " +
           text_of(access_mode_summary(mode));
}

}  // namespace razorezi::launcher
