/*
 * Builds the secure-mode widgets for both launcher states: a remembered switch with a forget
 * button for setup, and a trust panel for the running share. The checkbox itself holds the choice,
 * loaded from QSettings at construction and written back on each toggle. Forgetting the authority,
 * the fingerprint, the trust address and the QR picture all go through the host, which must
 * outlive the widget.
 */
#include "launcher/secure_choice.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <string>

#include "launcher/style.hpp"

namespace razorezi::launcher {

namespace {

// The constructor and the toggle handler both use these three names; after a change to one, an
// earlier choice is no longer found and the switch starts off.
constexpr const char* SETTINGS_ORGANISATION = "Razorezi";
constexpr const char* SETTINGS_APPLICATION = "launcher";
constexpr const char* SECURE_KEY = "secure";
constexpr int TEXT_WIDTH = 270;

QString qt(const char* text) { return QString::fromUtf8(text); }

// The label has no parent yet; adding it to a panel's layout hands over ownership.
QLabel* note(const QString& text, const char* fg) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFixedWidth(TEXT_WIDTH);
    label->setFont(helvetica(8));
    label->setAlignment(Qt::AlignHCenter);
    label->setStyleSheet(colours(fg, BG));
    return label;
}

}  // namespace

SecureChoice::SecureChoice(LauncherHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(PAD, 10, PAD, 0);
    column->setSpacing(4);
    switch_ = new QCheckBox(qt("\U0001F512 Secure mode (HTTPS)"));
    switch_->setObjectName("secure-switch");
    switch_->setFont(helvetica(9));
    switch_->setStyleSheet(colours(FG, BG));
    switch_->setToolTip(qt("Serve the share over HTTPS with this computer's own certificate authority; "
                           "each device trusts it once"));
    const QSettings settings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION);
    // The stored value is applied before the toggled signal is connected, so loading it does not
    // write it back. With nothing stored the switch is off.
    switch_->setChecked(settings.value(SECURE_KEY, false).toBool());
    connect(switch_, &QCheckBox::toggled, this, [](bool on) {
        QSettings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION).setValue(SECURE_KEY, on);
    });
    column->addWidget(switch_);

    auto* forget = new QPushButton(qt("Forget this computer's certificate authority"));
    forget->setObjectName("forget-authority");
    forget->setFlat(true);
    forget->setFont(helvetica(8));
    forget->setStyleSheet(button_style({SECONDARY_FG, BG, BUTTON_FG, SECONDARY_BG, 0, 2}));
    connect(forget, &QPushButton::clicked, this, &SecureChoice::forget_authority);
    column->addWidget(forget, 0, Qt::AlignLeft);

    forget_result_ = note("", STATUS_FG);
    forget_result_->setObjectName("forget-result");
    // Hidden until the first attempt to forget, so the empty label takes no room in the layout.
    forget_result_->hide();
    column->addWidget(forget_result_);
}

bool SecureChoice::secure() const { return switch_->isChecked(); }

// A disabled checkbox keeps its check mark, so secure() still gives the choice made before.
void SecureChoice::lock() { switch_->setEnabled(false); }

void SecureChoice::forget_authority() {
    const std::string error = host_.forget_authority();
    // An empty string from the host means success; otherwise it is the reason, shown after a
    // cross.
    forget_result_->setText(error.empty()
                                ? qt("Forgotten. A new authority is made at the next secure start: every device "
                                     "that trusted the old one must remove it and trust the new one.")
                                : qt("\u274C ") + QString::fromStdString(error));
    forget_result_->show();
}

// The returned panel has no parent, so the caller must place or delete it. Callers must also
// handle the null result, given when either the fingerprint or the trust address is empty.
QWidget* secure_running_panel(LauncherHost& host) {
    const std::string fingerprint = host.authority_fingerprint();
    const std::string trust = host.trust_url();
    if (fingerprint.empty() || trust.empty()) return nullptr;
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(PAD, 4, PAD, 8);
    column->setSpacing(4);
    column->addWidget(note(qt("\U0001F512 Secure. New devices first open the trust page (scan below) and check "
                              "this fingerprint (SHA-256):"), FG), 0, Qt::AlignHCenter);
    auto* shown = note(QString::fromStdString(fingerprint), SECONDARY_FG);
    shown->setObjectName("authority-fingerprint");
    // Replaces the font that note() set.
    shown->setFont(courier(7));
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(shown, 0, Qt::AlignHCenter);
    std::string error;
    const std::string png = host.qr_png(trust, error);
    QPixmap qr;
    if (!png.empty()) qr.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<uint>(png.size()), "PNG");
    auto* code = new QLabel;
    code->setObjectName("trust-qr");
    // An empty PNG and one that fails to load both leave the pixmap null and end here; the address
    // below still leads to the page.
    if (qr.isNull()) {
        code->setText("[QR unavailable]");
    } else {
        // Shown at half its pixel width with the height in proportion, so a 400-pixel picture
        // becomes 200.
        code->setPixmap(qr.scaledToWidth(qr.width() / 2, Qt::SmoothTransformation));
        code->setStyleSheet(QString("background: %1;").arg(QR_BG));
    }
    column->addWidget(code, 0, Qt::AlignHCenter);
    auto* address = note(QString::fromStdString(trust), MUTED);
    address->setObjectName("trust-url");
    column->addWidget(address, 0, Qt::AlignHCenter);
    return panel;
}

}  // namespace razorezi::launcher
