/*
 * Drives the launcher's window through two screens, setup and running, that share one layout and
 * one host object. Setup gathers the folder, PIN, access mode and secure choice; starting checks
 * the folder, writes them into the host's settings, starts the servers and, on success, swaps in
 * the running screen with its address, QR code and Stop button. The state moves from setup to
 * running to ended and decides what closing the window does. Both ways out pass through
 * closeEvent(), which emits finished() once the result is recorded.
 */
#include "launcher/launcher_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <iostream>

#include "app/config.hpp"
#include "about/identity.hpp"
#include "launcher/about_dialog.hpp"
#include "launcher/access_choice.hpp"
#include "launcher/clickable_label.hpp"
#include "launcher/connect_help.hpp"
#include "launcher/logo.hpp"
#include "launcher/secure_choice.hpp"
#include "launcher/share_label.hpp"
#include "launcher/style.hpp"
#include "launcher/text_board_panel.hpp"
#include "launcher/wrap_label.hpp"

namespace razorezi::launcher {

namespace {

// Serves as the field's first text and as the marker for no choice: names_a_folder() refuses it
// even if a folder of that name exists in the working directory.
const QString NO_FOLDER = "No folder selected";
constexpr int HEADER_LOGO_WIDTH = 110;
constexpr int WRAP = 270;
constexpr int FOLDER_WRAP = 210;
constexpr int PIN_CHARS = 8;

// The two looks differ in their colours alone, so set_start_look() can swap them without changing
// the button's last two measures.
const ButtonLook START_ENABLED{BUTTON_FG, ACCENT, BUTTON_FG, ACCENT, 14, 10};
const ButtonLook START_DISABLED{SECONDARY_FG, SECONDARY_BG, SECONDARY_FG, SECONDARY_BG, 14, 10};

// A string_view need not end in a zero byte, so the length is passed along; the bytes are read as
// UTF-8, which the emoji in the labels need.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QLabel* plain_label(const QString& text, const QFont& font, const char* fg, const char* bg = BG) {
    // Made without a parent: the layout the label is later added to hands it to that layout's
    // widget, which then deletes it. The helpers below work the same way.
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setStyleSheet(colours(fg, bg));
    return label;
}

WrapLabel* wrapped_label(const QString& text, int wrap, const QFont& font, const char* fg, const char* bg = BG) {
    auto* label = new WrapLabel(text, wrap);
    label->setFont(font);
    label->setStyleSheet(colours(fg, bg));
    return label;
}

QPushButton* flat_button(const QString& text, const QFont& font, const ButtonLook& look) {
    auto* button = new QPushButton(text);
    button->setFont(font);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(button_style(look));
    return button;
}

// Wraps one widget so that it gets outer margins of its own.
QWidget* with_margins(QWidget* inner, int left, int top, int right, int bottom,
                      Qt::Alignment align = Qt::Alignment()) {
    auto* holder = new QWidget;
    auto* box = new QHBoxLayout(holder);
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(0);
    // With no alignment the widget gets stretch 1 and fills the holder, as the Start button does;
    // with one it keeps its natural size and sits at that side or in the centre.
    box->addWidget(inner, align == Qt::Alignment() ? 1 : 0, align);
    return holder;
}

// The QR code of `url`, or a null picture after printing why there is none.
QPixmap qr_pixmap(LauncherHost& host, const QString& url) {
    std::string error;
    const std::string png = host.qr_png(url.toStdString(), error);
    QPixmap qr;
    // The string holds binary PNG data that may contain zero bytes, so its size is given
    // explicitly.
    if (!png.empty()) qr.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<uint>(png.size()), "PNG");
    if (qr.isNull()) {
        // The host gave no reason of its own, so the picture is null because decoding failed or no
        // bytes came; the printed line still says something.
        if (error.empty()) error = "the QR image could not be decoded";
        std::cout << "  [Razorezi] QR error: " << error << std::endl;
    }
    return qr;
}

bool names_a_folder(const QString& text) {
    // The disk is asked on each call, so a folder deleted after it was picked is noticed when
    // Start is pressed.
    return !text.isEmpty() && text != NO_FOLDER && QFileInfo(text).isDir();
}

}  // namespace

LauncherWindow::LauncherWindow(LauncherHost& host) : host_(host) {
    setObjectName("launcher-window");
    setWindowTitle("Razorezi");
    // The background comes from the palette rather than a style sheet on the window, which the
    // child widgets would inherit.
    QPalette colours_of_window = palette();
    colours_of_window.setColor(QPalette::Window, QColor(BG));
    setPalette(colours_of_window);
    setAutoFillBackground(true);
    set_icon();

    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    // The window takes the natural size of its content and cannot be resized.
    root_->setSizeConstraint(QLayout::SetFixedSize);
    build_setup();
}

void LauncherWindow::set_icon() {
    const QPixmap icon = window_icon_pixmap(host_);
    if (icon.isNull()) return;  // the toolkit's own icon stays
    setWindowIcon(QIcon(icon));
    QApplication::setWindowIcon(QIcon(icon));
}

void LauncherWindow::centre() {
    // The layout is brought up to date first, so adjustSize() works with the content as it is now
    // and not with the sizes from before the last change.
    root_->activate();
    adjustSize();
    const QScreen* shown_on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shown_on == nullptr) return;
    const QRect area = shown_on->geometry();
    // The screen's own origin is added so that the window stays on its screen: on one that starts
    // at x 1920 and is 1920 wide, a window 400 wide goes to 1920 + 760 = 2680.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

QWidget* LauncherWindow::build_state_frame(const QString& name) {
    auto* frame = new QWidget;
    frame->setObjectName(name);
    // Both screens' frames live in this one layout. A hidden frame takes no room there, so the
    // caller hides the old one and the fixed window size follows the visible one.
    root_->addWidget(frame);
    return frame;
}

// Called once for each screen, as is add_footer(), so while sharing runs the window holds two
// widgets of each of these object names, the setup ones hidden. A lookup by name has to start from
// the right frame.
void LauncherWindow::add_logo(QVBoxLayout* column) {
    auto* info = flat_button(qt(" \u2139\uFE0F INFO "), helvetica(8, Weight::bold),
                             {SECONDARY_FG, SECONDARY_BG, SECONDARY_FG, SECONDARY_BG, 8, 2});
    info->setObjectName("info-button");
    connect(info, &QPushButton::clicked, this, &LauncherWindow::show_about);
    column->addWidget(with_margins(info, 15, 5 + 10, 15, 2 + 10, Qt::AlignRight));

    auto* title = new QWidget;
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(10);
    row->addStretch(1);
    const QPixmap logo = load_logo(host_, HEADER_LOGO_WIDTH);
    if (!logo.isNull()) {
        auto* picture = new QLabel;
        picture->setObjectName("header-logo");
        picture->setPixmap(logo);
        row->addWidget(picture);
    }
    // Without a logo the name stands alone in the header, at a slightly smaller size.
    const int name_size = logo.isNull() ? 18 : 20;
    row->addWidget(plain_label(qt(APP_NAME), helvetica(name_size, Weight::bold), PRODUCT_NAME_FG));
    row->addStretch(1);
    column->addWidget(title);
}

void LauncherWindow::add_footer(QVBoxLayout* column) {
    // The stretch takes up spare height, which keeps the footer at the bottom of its frame.
    column->addStretch(1);
    auto* footer = plain_label("v" + qt(VERSION) + " | " + qt(AUTHOR), helvetica(7), MUTED);
    footer->setObjectName("footer");
    footer->setAlignment(Qt::AlignHCenter);
    footer->setContentsMargins(0, 5, 0, 5);
    column->addWidget(footer);
}

void LauncherWindow::build_setup() {
    setup_ = build_state_frame("setup-state");
    auto* column = new QVBoxLayout(setup_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    add_logo(column);

    auto* hint = wrapped_label("Select a folder to share over your local network.", WRAP, helvetica(9), MUTED);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(with_margins(hint, 0, 6, 0, PAD, Qt::AlignHCenter));

    auto* folder_row = new QWidget;
    auto* folder_line = new QHBoxLayout(folder_row);
    folder_line->setContentsMargins(PAD, 0, PAD, 0);
    folder_line->setSpacing(6);
    // The choice is kept here apart from the label, and the checks read this copy.
    // set_folder_text() changes both together.
    folder_text_ = NO_FOLDER;
    folder_field_ = wrapped_label(folder_text_, FOLDER_WRAP, helvetica(8), MUTED, FIELD_BG);
    folder_field_->setObjectName("folder-field");
    folder_field_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    folder_field_->setContentsMargins(8, 6, 8, 6);
    auto* browse = flat_button(qt("\U0001F4C2 Browse"), helvetica(9, Weight::bold),
                               {BUTTON_FG, ACCENT, BUTTON_FG, ACTIVE_ACCENT, 10, 6});
    browse->setObjectName("browse-button");
    connect(browse, &QPushButton::clicked, this, &LauncherWindow::pick_folder);
    folder_line->addWidget(folder_field_, 1);
    folder_line->addWidget(browse);
    column->addWidget(folder_row);

    auto* pin_row = new QWidget;
    auto* pin_line = new QHBoxLayout(pin_row);
    pin_line->setContentsMargins(PAD, 10, PAD, 0);
    pin_line->setSpacing(8);
    pin_line->addWidget(plain_label(qt("\U0001F511 Delete PIN:"), helvetica(9), FG));
    // Filled with the host's default, which start_sharing() also falls back to when the field is
    // left blank.
    pin_field_ = new QLineEdit(QString::fromStdString(host_.default_pin()));
    pin_field_->setObjectName("pin-field");
    pin_field_->setEchoMode(QLineEdit::Password);
    pin_field_->setFont(courier(11));
    // The two-argument arg() fills both %2 places with the field's background, so the border shows
    // as padding rather than as a line.
    pin_field_->setStyleSheet(QString("QLineEdit { color: %1; background: %2; border: 4px solid %2;"
                                      " lineedit-password-character: 8226; }")
                                  .arg(FG, FIELD_BG));
    // Room for eight digits, the 4-pixel border on both sides and 4 pixels to spare: with digits 9
    // pixels wide, 72 + 8 + 4 = 84. This sets only the width shown; a longer PIN can still be
    // typed.
    pin_field_->setFixedWidth(QFontMetrics(pin_field_->font()).horizontalAdvance('0') * PIN_CHARS + 2 * 4 + 4);
    pin_line->addWidget(pin_field_);
    pin_line->addStretch(1);
    column->addWidget(pin_row);
    access_choice_ = new AccessChoice(helvetica(9));
    column->addWidget(with_margins(access_choice_, PAD, 10, PAD, 0));
    secure_choice_ = new SecureChoice(host_);
    column->addWidget(secure_choice_);

    // Empty at first, but already in the layout, so set_status() only has to change its text.
    status_ = wrapped_label("", WRAP, helvetica(8), STATUS_FG);
    status_->setObjectName("status-line");
    status_->setAlignment(Qt::AlignHCenter);
    column->addWidget(with_margins(status_, 0, 8, 0, 0, Qt::AlignHCenter));

    start_button_ = flat_button(qt("\u25B6  Start Sharing"), helvetica(11, Weight::bold), START_DISABLED);
    start_button_->setObjectName("start-button");
    // No folder is chosen yet. The disabled look was given above; from here on set_start_look()
    // changes look and state together.
    start_button_->setEnabled(false);
    connect(start_button_, &QPushButton::clicked, this, &LauncherWindow::start_sharing);
    column->addWidget(with_margins(start_button_, PAD, 12, PAD, PAD));

    add_footer(column);
}

void LauncherWindow::pick_folder() {
    const QString chosen = QFileDialog::getExistingDirectory(this, qt("Razorezi \u2013 Choose folder to share"));
    if (chosen.isEmpty()) return;  // cancelled: nothing changes
    set_folder_text(chosen);
    start_button_->setEnabled(true);
}

void LauncherWindow::set_folder_text(const QString& text) {
    folder_text_ = text;
    folder_field_->setText(text);
    // A long path wraps onto more lines, so the layout is told that the field's wanted height may
    // have changed.
    folder_field_->updateGeometry();
    on_folder_change();
}

void LauncherWindow::on_folder_change() { set_start_look(names_a_folder(folder_text_)); }

void LauncherWindow::set_start_look(bool enabled) {
    start_button_->setEnabled(enabled);
    // The style sheet is swapped by hand because the enabled flag alone would leave the colours of
    // the other state in place.
    start_button_->setStyleSheet(button_style(enabled ? START_ENABLED : START_DISABLED));
}

void LauncherWindow::set_status(const QString& text) {
    status_->setText(text);
    status_->updateGeometry();
}

void LauncherWindow::start_sharing() {
    // Checked again although the button was enabled by a valid folder, since that folder may have
    // gone in the meantime.
    if (!names_a_folder(folder_text_)) {
        set_status(qt("\u26A0\uFE0F Please choose a valid folder first."));
        return;
    }
    QString pin = pin_field_->text().trimmed();
    // A PIN of spaces counts as blank after trimming, so the servers are not started with an empty
    // one unless the default itself is empty.
    if (pin.isEmpty()) pin = QString::fromStdString(host_.default_pin());

    // The name in the system's own form: UTF-8 bytes on POSIX systems (what
    // Qt 6 takes file names to be there), UTF-16 on Windows.
    std::error_code failure;
    // canonical() makes the path absolute and resolves symbolic links, so the settings hold the
    // real folder. The overload with an error code reports a missing folder there instead of
    // throwing out of a button handler.
    const auto folder = std::filesystem::canonical(std::filesystem::path(folder_text_.toStdU16String()), failure);
    if (failure) {  // removed or unreadable between the check and now
        set_status(qt("\u26A0\uFE0F Please choose a valid folder first."));
        return;
    }
    // The settings are complete before start_servers() is called; a retry after an error writes
    // them again from the fields.
    Config& config = host_.config();
    const std::u8string utf8 = folder.u8string();  // the settings hold UTF-8 text
    config.share_dir = std::string(utf8.begin(), utf8.end());
    config.pin = pin.toStdString();
    config.access = access_choice_->mode();
    // Stored before the servers start, so the choice is kept for the next run even if this start
    // fails.
    access_choice_->remember();
    config.secure = secure_choice_->secure();
    secure_choice_->lock();  // the live link is made once per run, in the mode of the first start

    set_status(qt("\u23F3 Starting servers\u2026"));
    // Only the flag changes here. The button keeps its enabled colours, so after an error setting
    // the flag back is enough.
    start_button_->setEnabled(false);
    repaint();  // the message shows while the servers start on this thread
    // Repaints and layout events are handled, while clicks and key presses stay out, so no second
    // press of a button can run in the middle of this start.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const std::string error = host_.start_servers();
    // An empty string means the servers started. Otherwise the window stays on the setup screen
    // with the host's message, and the user can correct the fields and try again.
    if (!error.empty()) {
        set_status(qt("\u274C Error: ") + QString::fromStdString(error));
        start_button_->setEnabled(true);
        return;
    }
    show_running();
}

void LauncherWindow::show_running() {
    // Set before the new widgets exist, because choose_address() and stop_sharing() ignore calls
    // in any other state.
    state_ = State::running;
    const QString url = QString::fromStdString(host_.lan_url());
    // Hidden, not deleted: the member pointers to the setup fields stay valid for as long as the
    // window lives.
    setup_->hide();
    setWindowTitle(qt("Razorezi \u2013 Running"));
    auto* frame = build_state_frame("running-state");
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    add_logo(column);
    add_qr(column, url);

    auto* link = new ClickableLabel;
    url_label_ = link;
    link->setObjectName("url-label");
    link->setText(url);
    QFont link_font = courier(10);
    link_font.setUnderline(true);
    link->setFont(link_font);
    link->set_link_colours(ACCENT, URL_HOVER, BG);
    connect(link, &ClickableLabel::clicked, this, &LauncherWindow::open_lan_url);
    column->addWidget(with_margins(link, 0, 0, 0, 2, Qt::AlignHCenter));
    add_address_choice(column);
    add_network_name(column);
    // The panel is optional: a null result adds nothing.
    if (QWidget* secure = secure_running_panel(host_)) column->addWidget(secure);

    auto* share = wrapped_label(QString::fromStdString(share_label_text(host_.config().share_dir.value_or(""))),
                                WRAP, helvetica(8), MUTED);
    share->setObjectName("share-label");
    share->setAlignment(Qt::AlignHCenter);
    column->addWidget(with_margins(share, 0, 0, 0, 4, Qt::AlignHCenter));
    auto* access = wrapped_label(access_running_text(host_.config().access), WRAP, helvetica(8), MUTED);
    access->setObjectName("access-label");
    access->setAlignment(Qt::AlignHCenter);
    column->addWidget(with_margins(access, 0, 0, 0, PAD, Qt::AlignHCenter));

    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(PAD, 0, PAD, PAD);
    row->setSpacing(6);
    auto* open = flat_button(qt("\U0001F310  Open Browser"), helvetica(10, Weight::bold),
                             {BUTTON_FG, ACCENT, BUTTON_FG, ACTIVE_ACCENT, 14, 8});
    open->setObjectName("open-browser-button");
    connect(open, &QPushButton::clicked, this, &LauncherWindow::open_lan_url);
    auto* stop = flat_button(qt("\u23F9  Stop"), helvetica(10, Weight::bold), {DANGER, STOP_BG, DANGER, STOP_ACTIVE_BG, 14, 8});
    stop->setObjectName("stop-button");
    connect(stop, &QPushButton::clicked, this, &LauncherWindow::stop_sharing);
    row->addWidget(open, 1);
    row->addWidget(stop, 1);
    row->addWidget(text_board_button(this, host_), 1);
    column->addWidget(buttons);
    add_public_network_warning(column);
    add_help_link(column);
    add_footer(column);

    // A widget added to a window already on screen would only show once the
    // event loop runs again: centring now would size the window without it
    // and leave the grown window's corner at the screen's middle.
    frame->show();
    // The Start button that held the focus is gone: the keyboard lands on
    // the next thing to do rather than nowhere.
    open->setFocus(Qt::OtherFocusReason);
    open_lan_url();
    // Comes last, when every widget of the running screen is in place and the final size can be
    // worked out.
    centre();
}

void LauncherWindow::add_qr(QVBoxLayout* column, const QString& url) {
    const QPixmap qr = qr_pixmap(host_, url);
    if (qr.isNull()) {
        // qr_code_ gets no label on this path. show_qr() then returns at its null check, and this
        // text stays even if another address is chosen later.
        auto* fallback = plain_label("[QR unavailable]", QApplication::font(), MUTED);
        fallback->setObjectName("qr-fallback");
        column->addWidget(with_margins(fallback, 0, 8, 0, 8, Qt::AlignHCenter));
        return;
    }
    qr_code_ = new ClickableLabel;
    qr_code_->setObjectName("qr-code");
    qr_code_->setPixmap(qr);
    qr_code_->setStyleSheet(QString("background: %1;").arg(QR_BG));
    connect(qr_code_, &ClickableLabel::clicked, this, &LauncherWindow::open_lan_url);
    column->addWidget(with_margins(qr_code_, PAD, 8, PAD, 4, Qt::AlignHCenter));
}

// A code that cannot be drawn for the new address shows no code rather
// than the old address's.
void LauncherWindow::show_qr(const QString& url) {
    if (qr_code_ == nullptr) return;
    const QPixmap qr = qr_pixmap(host_, url);
    if (qr.isNull()) {
        qr_code_->setPixmap(QPixmap());
        // A QLabel shows either text or a picture. This text replaces the old code, and
        // setPixmap() below removes the text again once an address gives a usable code.
        qr_code_->setText("[QR unavailable]");
        return;
    }
    qr_code_->setPixmap(qr);
}

void LauncherWindow::add_address_choice(QVBoxLayout* column) {
    address_choice_ = new QComboBox;
    address_choice_->setObjectName("address-choice");
    address_choice_->setFont(helvetica(8));
    address_choice_->setToolTip("The address the QR code and the link show");
    // Entries are added in the host's order, so an entry's index in the list is also the host's
    // index, which choose_address() passes back unchanged.
    for (const AddressChoice& choice : host_.address_choices())
        address_choice_->addItem(QString::fromStdString(choice.label), QString::fromStdString(choice.url));
    // Set before the signal is connected, so selecting the current address does not run
    // choose_address() while the screen is still being built.
    address_choice_->setCurrentIndex(static_cast<int>(host_.chosen_address()));
    // With a single address there is nothing to choose, but the list still shows its label.
    address_choice_->setEnabled(address_choice_->count() > 1);
    connect(address_choice_, &QComboBox::currentIndexChanged, this, &LauncherWindow::choose_address);
    column->addWidget(with_margins(address_choice_, PAD, 2, PAD, 4, Qt::AlignHCenter));
}

void LauncherWindow::choose_address(int index) {
    // A combo box reports -1 when nothing is selected; the cast below would turn that into a huge
    // index.
    if (index < 0 || state_ != State::running) return;
    host_.choose_address(static_cast<std::size_t>(index));
    // Read back from the host rather than from the list entry, so the link and the code show the
    // same address that open_lan_url() opens.
    const QString url = QString::fromStdString(host_.lan_url());
    url_label_->setText(url);
    show_qr(url);
    // Another address can change the width of the link or the size of the code, so the window is
    // sized and placed again.
    centre();
}

void LauncherWindow::add_network_name(QVBoxLayout* column) {
    const std::string url = host_.network_name_url();
    // No name to offer, so no line is added and the layout keeps no gap for it.
    if (url.empty()) return;
    auto* name = new ClickableLabel;
    name->setObjectName("network-name");
    name->setText(qt("or ") + QString::fromStdString(url));
    name->setFont(courier(9));
    name->set_link_colours(MUTED, URL_HOVER, BG);
    // The lambda keeps its own copy of the URL, as the local one is gone by the time of a click.
    connect(name, &ClickableLabel::clicked, this, [this, url] { host_.open_browser(url); });
    column->addWidget(with_margins(name, 0, 0, 0, 4, Qt::AlignHCenter));
}

void LauncherWindow::add_public_network_warning(QVBoxLayout* column) {
    const std::string network = host_.public_network();
    // An empty name means there is nothing to warn about. Otherwise the name appears twice in the
    // text, once in the statement and once in the path through Settings.
    if (network.empty()) return;
    auto* warning = wrapped_label(
        qt("\u26A0\uFE0F Windows treats the network \u201C") + QString::fromStdString(network) +
            qt("\u201D as Public and blocks phones. Make it Private: Settings \u2192 Network & Internet \u2192 ") +
            QString::fromStdString(network) + qt(" \u2192 Private network."),
        WRAP, helvetica(8), STATUS_FG);
    warning->setObjectName("public-network");
    warning->setAlignment(Qt::AlignHCenter);
    column->addWidget(with_margins(warning, PAD, 0, PAD, 8, Qt::AlignHCenter));
}

void LauncherWindow::add_help_link(QVBoxLayout* column) {
    auto* help = new ClickableLabel;
    help->setObjectName("help-link");
    help->setText(qt("\u2753 Phone cannot connect?"));
    QFont font = helvetica(8);
    font.setUnderline(true);
    help->setFont(font);
    help->set_link_colours(SECONDARY_FG, URL_HOVER, BG);
    help->make_keyboard_reachable();
    connect(help, &ClickableLabel::clicked, this, &LauncherWindow::show_connect_help);
    column->addWidget(with_margins(help, 0, 0, 0, 4, Qt::AlignHCenter));
}

// The qualified name is needed: inside the class the plain name finds this method, which takes no
// arguments and hides the free function.
void LauncherWindow::show_connect_help() { launcher::show_connect_help(this); }

// The address is asked for at each click, so the link, the code and the button follow a change
// made in the list.
void LauncherWindow::open_lan_url() { host_.open_browser(host_.lan_url()); }

void LauncherWindow::show_about() {
    try {
        launcher::show_about(this, host_);
    } catch (const std::exception&) {
        // The launcher carries on without the dialog.
    }
}

void LauncherWindow::stop_sharing() {
    // A second press after sharing has ended does nothing, so the servers are not stopped twice.
    if (state_ != State::running) return;
    // Runs before close() so that closeEvent() finds the state already ended, skips both of its
    // branches and only accepts the event and reports the end.
    end_sharing();
    close();
}

void LauncherWindow::end_sharing() {
    // Changed before the servers are stopped, so anything that checks the state from here on
    // already sees sharing as over.
    state_ = State::ended;
    result_ = LaunchResult::stopped;
    std::cout << "\n  \U0001F44B Razorezi stopped." << std::endl;
    host_.stop_servers();
}

void LauncherWindow::closeEvent(QCloseEvent* event) {
    // Closing before a successful start asks the program to exit and has no servers to stop; this
    // is also the case after a failed start, which leaves the state at setup.
    if (state_ == State::setup) {
        state_ = State::ended;
        result_ = LaunchResult::exit_requested;
        std::cout << "  Exiting." << std::endl;
    } else if (state_ == State::running) {
        end_sharing();  // the close button while sharing works like Stop
    }
    event->accept();
    // Sent after the result is set on each path, so a listener can read the result straight away.
    emit finished();
}

}  // namespace razorezi::launcher
