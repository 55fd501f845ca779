#pragma once

#include <QWidget>

#include "app/launcher_api.hpp"

class QCheckBox;
class QLabel;

namespace razorezi::launcher {

// Secure mode's part of the setup state: the "Secure mode (HTTPS)" switch,
// remembered between runs (QSettings "Razorezi"/"launcher", key "secure"),
// and the action that forgets the computer's certificate authority.
class SecureChoice : public QWidget {
    Q_OBJECT
public:
    explicit SecureChoice(LauncherHost& host, QWidget* parent = nullptr);

    bool secure() const;
    // Once a share has started, the choice holds for the whole run.
    void lock();
    void forget_authority();

private:
    LauncherHost& host_;
    QCheckBox* switch_ = nullptr;
    QLabel* forget_result_ = nullptr;
};

// Secure mode's part of the running state: the authority's fingerprint (to
// compare with what a device shows) and a QR code of the trust page. None
// when the share runs in clear.
QWidget* secure_running_panel(LauncherHost& host);

}  // namespace razorezi::launcher
