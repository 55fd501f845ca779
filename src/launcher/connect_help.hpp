#pragma once

#include <QString>
#include <vector>

class QDialog;
class QWidget;

namespace razorezi::launcher {

// Which system's advice the help gives.
enum class HelpSystem { windows, other };

// One piece of advice: a short title and what to do.
struct HelpTopic {
    QString title;
    QString advice;
};

// What to check when a phone cannot open the share, in the order worth
// trying: same network, guest or isolated Wi-Fi, VPNs, the address choice,
// the name, and the firewall (on Windows: the network profile and its prompt).
std::vector<HelpTopic> connect_help_topics(HelpSystem system);

// The system this launcher runs on.
HelpSystem this_system();

// Opens the "Phone cannot connect?" dialog over `owner` and returns it; it
// goes when closed.
QDialog* show_connect_help(QWidget* owner);

}  // namespace razorezi::launcher
