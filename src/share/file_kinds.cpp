/*
 * Sorts file names into kinds by extension alone, without opening the file. name_extension cuts
 * out and lower-cases the extension, and file_icon and is_image look the result up in their own
 * tables, so "A.JPG" and "a.jpg" give the same answers.
 */
#include "share/file_kinds.hpp"

#include <algorithm>
#include <array>

#include "text/unicode_lower.hpp"

namespace razorezi {

namespace {

struct IconRow {
    std::string_view extension;
    std::string_view icon;
};

constexpr std::string_view PICTURE = "\U0001F5BC";
constexpr std::string_view FILM = "\U0001F3AC";
constexpr std::string_view MUSIC = "\U0001F3B5";
constexpr std::string_view BOOK = "\U0001F4D5";
constexpr std::string_view CHART = "\U0001F4CA";
constexpr std::string_view MEMO = "\U0001F4DD";
constexpr std::string_view PACKAGE = "\U0001F4E6";
constexpr std::string_view PAGE = "\U0001F4C4";

// Searched from front to back, so rows may stand in any order, but each key needs its dot and
// lower-case letters to match what name_extension returns.
constexpr std::array ICONS = {
    IconRow{".bmp", PICTURE}, IconRow{".gif", PICTURE}, IconRow{".heic", PICTURE}, IconRow{".jpeg", PICTURE},
    IconRow{".jpg", PICTURE}, IconRow{".png", PICTURE}, IconRow{".svg", PICTURE},  IconRow{".webp", PICTURE},
    IconRow{".avi", FILM},    IconRow{".flv", FILM},    IconRow{".mkv", FILM},     IconRow{".mov", FILM},
    IconRow{".mp4", FILM},    IconRow{".webm", FILM},   IconRow{".aac", MUSIC},    IconRow{".flac", MUSIC},
    IconRow{".m4a", MUSIC},   IconRow{".mp3", MUSIC},   IconRow{".ogg", MUSIC},    IconRow{".wav", MUSIC},
    IconRow{".pdf", BOOK},    IconRow{".csv", CHART},   IconRow{".xls", CHART},    IconRow{".xlsx", CHART},
    IconRow{".doc", MEMO},    IconRow{".docx", MEMO},   IconRow{".odt", MEMO},     IconRow{".7z", PACKAGE},
    IconRow{".gz", PACKAGE},  IconRow{".rar", PACKAGE}, IconRow{".tar", PACKAGE},  IconRow{".zip", PACKAGE},
};

// Narrower than the PICTURE rows: .heic and .svg get the picture icon but are not images here. The
// 6 must equal the number of entries, since a spare slot would be an empty string and match names
// without an extension.
constexpr std::array<std::string_view, 6> IMAGE_EXTENSIONS = {".bmp", ".gif", ".jpeg", ".jpg", ".png", ".webp"};

}  // namespace

std::string name_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // "a.tar.gz" gives ".gz", while ".profile" and "name." give nothing.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return unicode_lower_utf8(name.substr(dot));
}

std::string_view file_icon(std::string_view name) {
    const std::string extension = name_extension(name);
    // An empty extension matches no row and so ends as PAGE.
    const auto* row = std::find_if(ICONS.begin(), ICONS.end(), [&](const IconRow& r) { return r.extension == extension; });
    return row == ICONS.end() ? PAGE : row->icon;
}

bool is_image(std::string_view name) {
    const std::string extension = name_extension(name);
    return std::find(IMAGE_EXTENSIONS.begin(), IMAGE_EXTENSIONS.end(), extension) != IMAGE_EXTENSIONS.end();
}

}  // namespace razorezi
