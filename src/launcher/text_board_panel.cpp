/*
 * Shows the shared text board in its own window and sends texts and files to the devices through
 * the host. A timer polls the host, and refresh() replaces the cached entries and the list
 * together, so a list row is also an index into the cache. Buttons, double clicks and drops lead
 * to the same few methods, which report in one status line. The drop filter serves both the
 * launcher window and the panel, and passes local files to send_files().
 */
#include "launcher/text_board_panel.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "launcher/style.hpp"

namespace razorezi::launcher {

namespace {

// Texts from the devices show up in the list within this long.
constexpr int POLL_MS = 500;
// The list's height: a few entries, then it scrolls.
constexpr int LIST_HEIGHT = 150;

// The size is passed along, so a zero byte inside a text does not cut it short.
QString qt(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Gives "Tablet · sender  14:05" when the device has a name and "sender  14:05" when it has none;
// the time is this computer's local time.
QString sender_line(const BoardText& entry) {
    const QString when = QDateTime::fromSecsSinceEpoch(entry.time).toString("HH:mm");
    const QString who = entry.device.empty() ? qt(entry.from) : qt(entry.device) + " \u00b7 " + qt(entry.from);
    return who + "  " + when;
}

// Compares ids position by position, so an added, removed or moved entry counts as a change. Texts
// are not compared.
bool same_ids(const std::vector<BoardText>& a, const std::vector<BoardText>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id) return false;
    }
    return true;
}

QPushButton* small_button(const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(helvetica(9, Weight::bold));
    button->setStyleSheet(button_style({BUTTON_FG, SECONDARY_BG, BUTTON_FG, ACCENT, 10, 5}));
    return button;
}

// Files dropped on the window, handed to the panel.
class FileDropFilter : public QObject {
public:
    FileDropFilter(QObject* owner, TextBoardPanel* panel) : QObject(owner), panel_(panel) {}

protected:
    // Returning true ends the event here; whatever carries no local file goes on to the widget's
    // own handling. The drag must be accepted on entry, or Qt never delivers the drop.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DragEnter) {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            if (!local_files(enter->mimeData()).empty()) {
                enter->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const auto files = local_files(drop->mimeData());
            if (!files.empty()) {
                drop->acceptProposedAction();
                panel_->send_files(files);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Keeps only URLs that name local files: two files dragged along with a web link give two
    // paths.
    static std::vector<std::filesystem::path> local_files(const QMimeData* data) {
        std::vector<std::filesystem::path> files;
        if (data == nullptr || !data->hasUrls()) return files;
        for (const QUrl& url : data->urls()) {
            // UTF-16 keeps names outside the system's narrow code page intact when the path is
            // built.
            if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdU16String());
        }
        return files;
    }

    // Not owned; the filter belongs to the widget it watches.
    TextBoardPanel* panel_;
};

}  // namespace

TextBoardPanel::TextBoardPanel(LauncherHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setObjectName("text-board-panel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(PAD, PAD, PAD, PAD);
    column->setSpacing(6);

    auto* title = new QLabel(QString::fromUtf8("\U0001F4AC Text board \u2013 kept in memory only, gone when sharing stops"));
    title->setWordWrap(true);
    title->setFont(helvetica(8));
    title->setStyleSheet(colours(MUTED, BG));
    column->addWidget(title);

    input_ = new QPlainTextEdit;
    input_->setObjectName("text-input");
    input_->setPlaceholderText("Paste or type a text for every device");
    input_->setFixedHeight(54);
    input_->setStyleSheet(colours(FG, FIELD_BG));
    column->addWidget(input_);

    auto* actions = new QHBoxLayout;
    auto* send = small_button(QString::fromUtf8("\u27A4 Send text"), "text-send");
    auto* copy = small_button(QString::fromUtf8("\U0001F4CB Copy"), "text-copy");
    auto* files = small_button(QString::fromUtf8("\U0001F4E4 Send files\u2026"), "send-files-button");
    actions->addWidget(send);
    actions->addWidget(copy);
    actions->addWidget(files);
    column->addLayout(actions);

    list_ = new QListWidget;
    list_->setObjectName("text-list");
    list_->setFixedHeight(LIST_HEIGHT);
    list_->setWordWrap(true);
    list_->setStyleSheet(colours(FG, FIELD_BG));
    column->addWidget(list_);

    status_ = new QLabel;
    status_->setObjectName("text-status");
    status_->setWordWrap(true);
    status_->setFont(helvetica(8));
    status_->setStyleSheet(colours(STATUS_FG, BG));
    column->addWidget(status_);

    connect(send, &QPushButton::clicked, this, &TextBoardPanel::send_text);
    // With no row selected currentRow() is -1, which copy_entry() ignores.
    connect(copy, &QPushButton::clicked, this, [this] { copy_entry(list_->currentRow()); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { copy_entry(list_->row(item)); });
    connect(files, &QPushButton::clicked, this, &TextBoardPanel::pick_files);
    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, &TextBoardPanel::refresh);
    // Polling starts with the panel's construction and goes on while its window is hidden, so the
    // list is current when it opens.
    poll_->start(POLL_MS);
    // Fills the list at once instead of after the first interval. It must come after list_ is
    // created, since refresh() writes to it.
    refresh();
}

void TextBoardPanel::send_text() {
    const QByteArray text = input_->toPlainText().toUtf8();
    // Trimming only decides whether there is anything to send; the text goes out with its outer
    // spaces and line breaks.
    if (text.trimmed().isEmpty()) return;
    const std::string refusal = host_.post_text(text.toStdString());
    if (!refusal.empty()) {
        // The input is left as it is after a refusal, so the user can change the text and try
        // again.
        status_->setText(qt(refusal));
        return;
    }
    input_->clear();
    status_->setText("Sent to every device");
    // Shows the new entry without waiting for the next poll.
    refresh();
}

void TextBoardPanel::copy_entry(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return;
    // Taken from the cache, since the list item's text also holds the sender line.
    QApplication::clipboard()->setText(qt(shown_[static_cast<std::size_t>(row)].text));
    status_->setText("Copied");
}

void TextBoardPanel::pick_files() {
    const QStringList picked = QFileDialog::getOpenFileNames(this, "Send files to the devices");
    std::vector<std::filesystem::path> files;
    for (const QString& name : picked) files.emplace_back(name.toStdU16String());
    // Cancelling the dialog gives an empty list, which leaves the status line untouched.
    if (!files.empty()) send_files(files);
}

void TextBoardPanel::send_files(const std::vector<std::filesystem::path>& files) {
    std::string error;
    const auto names = host_.send_files(files, error);
    QString report;
    // Names and an error can come back together, so both are reported. Three names starting with
    // a.txt give "Sent: a.txt and 2 more", with any error on a second line.
    if (!names.empty()) report = "Sent: " + qt(names.front()) + (names.size() > 1 ? QString(" and %1 more").arg(names.size() - 1) : "");
    if (!error.empty()) report += (report.isEmpty() ? "" : "\n") + qt(error);
    status_->setText(report);
}

void TextBoardPanel::refresh() {
    auto entries = host_.text_entries();
    // Without this return each poll would rebuild the list, and the user's selection and scroll
    // position would be lost twice a second.
    if (same_ids(entries, shown_)) return;
    shown_ = std::move(entries);
    list_->clear();
    for (const auto& entry : shown_) list_->addItem(sender_line(entry) + "\n" + qt(entry.text));
    // Clearing the list dropped the selection; choosing the first row gives the Copy button an
    // entry to work on.
    if (!shown_.empty()) list_->setCurrentRow(0);
}

QPushButton* text_board_button(QWidget* window, LauncherHost& host) {
    auto* panel = new TextBoardPanel(host, window);
    // Makes the panel a top-level window although it has a parent, which still deletes it. Closing
    // it only hides it, so a half-typed text is there on reopening.
    panel->setWindowFlag(Qt::Window);
    panel->setWindowTitle(QString::fromUtf8("Razorezi – Text board"));
    panel->setStyleSheet(colours(FG, BG));
    panel->setMinimumWidth(380);
    for (QWidget* target : {window, static_cast<QWidget*>(panel)}) {
        target->setAcceptDrops(true);
        // Each target gets a filter of its own, owned by that target, and both filters feed the
        // same panel.
        target->installEventFilter(new FileDropFilter(target, panel));
    }
    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut.
    auto* open = new QPushButton(QString::fromUtf8("💬  Text && files"));
    open->setObjectName("text-board-button");
    open->setCursor(Qt::PointingHandCursor);
    open->setFont(helvetica(10, Weight::bold));
    open->setStyleSheet(button_style({SECONDARY_FG, SECONDARY_BG, BUTTON_FG, ACCENT, 14, 8}));
    QObject::connect(open, &QPushButton::clicked, panel, [panel] {
        // show() alone would leave an already open panel behind other windows, hence the raise and
        // the activation.
        panel->show();
        panel->raise();
        panel->activateWindow();
    });
    return open;
}

}  // namespace razorezi::launcher
