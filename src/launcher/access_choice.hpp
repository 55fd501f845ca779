#pragma once

#include <QString>
#include <QWidget>

#include "access/access_mode.hpp"

class QComboBox;
class QLabel;

namespace razorezi::launcher {

// Where the launcher keeps the access choice between runs.
inline constexpr const char* SETTINGS_ORGANISATION = "Razorezi";
inline constexpr const char* SETTINGS_APPLICATION = "launcher";
inline constexpr const char* ACCESS_SETTING = "access";

// The access mode chosen before Start: a short list of the modes, with one
// line under it saying what the chosen one lets visitors do. Starts at the
// choice remembered from the last run (full when none, or when what was
// kept names no mode).
class AccessChoice : public QWidget {
public:
    explicit AccessChoice(const QFont& font, QWidget* parent = nullptr);

    AccessMode mode() const;
    void choose(AccessMode mode);
    // Keeps the choice for the next run.
    void remember() const;

private:
    void explain();

    QComboBox* list_ = nullptr;
    QLabel* explanation_ = nullptr;
};

// The mode as the running window shows it: its name and its line.
QString access_running_text(AccessMode mode);

}  // namespace razorezi::launcher
