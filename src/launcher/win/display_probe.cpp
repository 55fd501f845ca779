#include "launcher/display_probe.hpp"

#include <windows.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace razorezi::launcher {

namespace {

// The folder of the running program: Qt looks for its plugins there (the
// zip puts platforms\ beside razorezi.exe), but adds it to its library paths
// only once a QCoreApplication exists, which is after this probe.
QString program_folder() {
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (length == 0) return {};
        if (length < file.size()) {
            file.resize(length);
            break;
        }
        file.resize(file.size() * 2);
    }
    return QFileInfo(QString::fromStdWString(file)).absolutePath();
}

// Whether Qt's plugin for `platform` is installed where Qt will look for it.
bool platform_plugin_installed(const std::string& platform) {
    const QString file = "q" + QString::fromStdString(platform) + ".dll";
    QStringList folders = QCoreApplication::libraryPaths();
    folders.prepend(program_folder());
    if (const QString extra = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !extra.isEmpty())
        folders.prepend(extra);
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        if (QFileInfo::exists(folder + "/platforms/" + file) || QFileInfo::exists(folder + "/" + file)) return true;
    }
    return false;
}

// The desktop of a Windows session is always there to open windows on (a
// service's session has one of its own that nobody sees): only the plugin
// can be missing.
bool reachable(const std::string& platform) {
    const bool known = platform == "windows" || platform == "offscreen" || platform == "minimal";
    return known && platform_plugin_installed(platform);
}

// The platforms asked for, each with its options ("windows:fontengine=freetype").
std::vector<std::string> candidates() {
    const QString requested = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (requested.isEmpty()) return {"windows"};
    std::vector<std::string> entries;
    for (const QString& entry : requested.split(';', Qt::SkipEmptyParts)) {
        entries.push_back(entry.trimmed().toStdString());
    }
    return entries;
}

}  // namespace

std::optional<std::string> usable_platform() {
    for (const std::string& entry : candidates()) {
        if (reachable(entry.substr(0, entry.find(':')))) return entry;  // the options go to Qt
    }
    return std::nullopt;
}

}  // namespace razorezi::launcher
