#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/launcher_api.hpp"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace razorezi::launcher {

// The text board and the files sent to the devices, in a window of their
// own beside the running window: a text typed or pasted here goes to every device; any entry
// copies to this computer's clipboard; files picked or dropped go into the
// share and every open page offers them for download.
class TextBoardPanel : public QWidget {
    Q_OBJECT

public:
    explicit TextBoardPanel(LauncherHost& host, QWidget* parent = nullptr);

    void send_text();
    // Copies the entry shown in `row` of the list (newest first).
    void copy_entry(int row);
    void pick_files();
    void send_files(const std::vector<std::filesystem::path>& files);
    // Reads the board again and redraws the list when it changed.
    void refresh();

private:
    LauncherHost& host_;
    QPlainTextEdit* input_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* poll_ = nullptr;
    std::vector<BoardText> shown_;
};

// The button that opens the board's own window (made now, owned by
// `window`, hidden until then). Files dropped on either window are sent
// to the devices.
QPushButton* text_board_button(QWidget* window, LauncherHost& host);

}  // namespace razorezi::launcher
