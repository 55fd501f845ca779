#pragma once

#include <QWidget>

#include "app/launcher_api.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace razorezi::launcher {

class AccessChoice;
class ClickableLabel;
class SecureChoice;
class WrapLabel;

// The launcher window: the setup state (folder, PIN, Start), then, once the
// servers run, the running state (QR code, address, Stop). Emits finished()
// when the run is over, either way; result() tells which way.
class LauncherWindow : public QWidget {
    Q_OBJECT

public:
    explicit LauncherWindow(LauncherHost& host);

    // Puts the window in the middle of its screen; only the position changes.
    void centre();
    LaunchResult result() const { return result_; }
    bool running() const { return state_ == State::running; }

    // Writes the folder text, as the folder picker does, and runs the folder-change rule.
    void set_folder_text(const QString& text);

    void pick_folder();
    void on_folder_change();
    void start_sharing();
    void stop_sharing();
    void show_about();
    void show_connect_help();
    // Shows the share at the address_choices() entry `index`: the text, the
    // QR code, the page and the metadata record follow.
    void choose_address(int index);

signals:
    void finished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class State { setup, running, ended };

    void set_icon();
    QWidget* build_state_frame(const QString& name);
    void add_logo(QVBoxLayout* column);
    void add_footer(QVBoxLayout* column);
    void build_setup();
    void show_running();
    void add_qr(QVBoxLayout* column, const QString& url);
    void show_qr(const QString& url);
    void add_address_choice(QVBoxLayout* column);
    void add_network_name(QVBoxLayout* column);
    void add_public_network_warning(QVBoxLayout* column);
    void add_help_link(QVBoxLayout* column);
    void set_status(const QString& text);
    void set_start_look(bool enabled);
    void open_lan_url();
    void end_sharing();

    LauncherHost& host_;
    State state_ = State::setup;
    LaunchResult result_ = LaunchResult::exit_requested;
    QVBoxLayout* root_ = nullptr;
    QWidget* setup_ = nullptr;
    QString folder_text_;
    WrapLabel* folder_field_ = nullptr;
    QLineEdit* pin_field_ = nullptr;
    WrapLabel* status_ = nullptr;
    QPushButton* start_button_ = nullptr;
    ClickableLabel* url_label_ = nullptr;
    ClickableLabel* qr_code_ = nullptr;  // none when the first QR code failed
    QComboBox* address_choice_ = nullptr;
    AccessChoice* access_choice_ = nullptr;
    SecureChoice* secure_choice_ = nullptr;
};

}  // namespace razorezi::launcher
