#pragma once

// The launcher's palette, spacing and font families.

#include <QFont>
#include <QString>

namespace razorezi::launcher {

inline constexpr const char* BG = "#1a1035";
inline constexpr const char* ACCENT = "#5c3fff";
inline constexpr const char* MUTED = "#7c6cb9";
inline constexpr const char* DANGER = "#ff4d7d";
inline constexpr const char* FG = "#e8e0ff";
inline constexpr int PAD = 18;

inline constexpr const char* FIELD_BG = "#120d2a";
inline constexpr const char* SECONDARY_FG = "#a78bfa";
inline constexpr const char* SECONDARY_BG = "#2a1a5e";
inline constexpr const char* PRODUCT_NAME_FG = "#a78bfa";
inline constexpr const char* ACTIVE_ACCENT = "#7c5cff";
inline constexpr const char* BUTTON_FG = "#fff";
inline constexpr const char* STATUS_FG = "#fbbf24";
inline constexpr const char* URL_HOVER = "#c084fc";
inline constexpr const char* STOP_BG = "#3d1a2e";
inline constexpr const char* STOP_ACTIVE_BG = "#5c1a35";
inline constexpr const char* QR_BG = "#ffffff";

enum class Weight { normal, bold };
enum class Slant { roman, italic };

// "Helvetica": the first installed sans-serif family of a preference list.
QFont helvetica(int points, Weight weight = Weight::normal, Slant slant = Slant::roman);
// "Courier": the first installed monospace family of a preference list.
QFont courier(int points);

// Flat push-button look: colours at rest, while pressed, and inner margins.
struct ButtonLook {
    const char* fg;
    const char* bg;
    const char* active_fg;
    const char* active_bg;
    int pad_x;
    int pad_y;
};
QString button_style(const ButtonLook& look);

// Text colour on a background, for labels and frames.
QString colours(const char* fg, const char* bg);

}  // namespace razorezi::launcher
