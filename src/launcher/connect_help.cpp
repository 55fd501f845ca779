/*
 * Holds the advice shown when a phone cannot reach the share, and the dialog that lists it.
 * connect_help_topics joins the advice common to all systems with the firewall advice for the
 * system asked for; show_connect_help passes it the system the program was built for and makes a
 * title and a wrapped paragraph out of each topic.
 */
#include "launcher/connect_help.hpp"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "launcher/style.hpp"
#include "launcher/wrap_label.hpp"

namespace razorezi::launcher {

namespace {

constexpr int TEXT_WRAP = 360;

// The order here is the order on screen, and the firewall topics are appended after these.
std::vector<HelpTopic> common_topics() {
    return {
        {QString::fromUtf8("\U0001F4F6 Same network"),
         "The phone must be on the same Wi-Fi or wired network as this computer, not on mobile data."},
        {QString::fromUtf8("\U0001F6A7 Guest or isolated Wi-Fi"),
         "Guest networks, hotel and caf\u00e9 Wi-Fi often keep devices apart (client isolation). Join the main "
         "network, or turn the isolation off in the router."},
        {QString::fromUtf8("\U0001F6E1\uFE0F VPN"),
         "A VPN on the phone or on this computer can send the address elsewhere. Pause it while you share."},
        {QString::fromUtf8("\U0001F500 Another address"),
         "This computer may have several addresses (VPN, Docker, virtual machines). Choose another one in the "
         "address list under the QR code: the code and the link follow."},
        {QString::fromUtf8("\U0001F3F7\uFE0F The name"),
         "Where a name ending in .local is shown, typing it works on most phones and computers, even when the "
         "address changes."},
    };
}

}  // namespace

// Gives seven topics for Windows (five common, two of its own) and six otherwise. The system is a
// parameter, so either list can be built on any system.
std::vector<HelpTopic> connect_help_topics(HelpSystem system) {
    std::vector<HelpTopic> topics = common_topics();
    if (system == HelpSystem::windows) {
        topics.push_back({QString::fromUtf8("\U0001F9F1 Windows network profile"),
                          "On a network Windows treats as Public, it blocks phones. Open Settings \u2192 Network & "
                          "Internet \u2192 your network \u2192 Properties and choose Private network."});
        // Comes after the network profile because the permission it describes covers Private
        // networks, and so helps only once the network counts as one.
        topics.push_back({QString::fromUtf8("\U0001F525 Windows firewall prompt"),
                          "When Windows asks whether Razorezi may communicate, allow it on Private networks. If "
                          "you declined, allow razorezi.exe under Windows Security \u2192 Firewall \u2192 Allow an "
                          "app through the firewall."});
    } else {
        topics.push_back({QString::fromUtf8("\U0001F525 Firewall"),
                          "A firewall on this computer (ufw, firewalld) must let the port shown in the address "
                          "through."});
    }
    return topics;
}

// Decided when the program is compiled: only one of the two returns is built in.
HelpSystem this_system() {
#if defined(_WIN32)
    return HelpSystem::windows;
#else
    return HelpSystem::other;
#endif
}

QDialog* show_connect_help(QWidget* owner) {
    auto* dialog = new QDialog(owner);
    dialog->setObjectName("connect-help");
    // The pointer returned below is valid only until the dialog closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromUtf8("Razorezi \u2013 Phone cannot connect?"));
    dialog->setWindowModality(Qt::ApplicationModal);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, QColor(BG));
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(PAD, PAD, PAD, PAD);
    column->setSpacing(4);
    for (const HelpTopic& topic : connect_help_topics(this_system())) {
        auto* title = new QLabel(topic.title);
        title->setObjectName("help-title");
        title->setFont(helvetica(9, Weight::bold));
        title->setStyleSheet(colours(PRODUCT_NAME_FG, BG));
        auto* advice = new WrapLabel(topic.advice, TEXT_WRAP);
        advice->setFont(helvetica(8));
        advice->setStyleSheet(colours(FG, BG));
        column->addWidget(title);
        column->addWidget(advice);
        // Extra space after the advice sets the topics further apart than a title is from its own
        // advice.
        column->addSpacing(4);
    }
    auto* close = new QPushButton("Close");
    close->setObjectName("help-close");
    close->setFont(helvetica(9, Weight::bold));
    close->setStyleSheet(button_style({BUTTON_FG, ACCENT, BUTTON_FG, ACTIVE_ACCENT, 14, 6}));
    // accept() also deletes the dialog, since QDialog honours WA_DeleteOnClose when it finishes
    // with a result, not just on close().
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // The alignment keeps the button at its natural width instead of stretching it across the
    // column.
    column->addWidget(close, 0, Qt::AlignRight);
    dialog->show();
    return dialog;
}

}  // namespace razorezi::launcher
