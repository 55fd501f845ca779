/*
 * Decides which Qt platform the GUI can start on before a QApplication is built, because Qt aborts
 * the whole process when it can load no platform plugin. Candidate names come from the environment
 * in order of preference. A name passes when it is a known one, its plugin file is on disk and,
 * for xcb and Wayland, a display server accepts a connection. The first to pass is returned.
 */
#include "launcher/display_probe.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/unique_file.hpp"

namespace razorezi::launcher {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// A connection that failed must go through xcb_disconnect too, since xcb_connect still allocates
// an object for it.
struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

bool x_server_answers() {
    // xcb_connect always returns an object; a failed one reports it through has_error.
    std::unique_ptr<xcb_connection_t, XcbDisconnect> connection(xcb_connect(nullptr, nullptr));
    return connection && xcb_connection_has_error(connection.get()) == 0;
}

bool wayland_compositor_answers() {
    std::string socket_path = env("WAYLAND_DISPLAY");
    // Reached when QT_QPA_PLATFORM asks for Wayland by name; without that, an empty
    // WAYLAND_DISPLAY keeps Wayland out of the candidates.
    if (socket_path.empty()) socket_path = "wayland-0";
    // A relative name lies under the runtime folder: "wayland-1" with "/run/user/1000" gives
    // "/run/user/1000/wayland-1". An absolute path is used as it stands.
    if (socket_path.front() != '/') {
        const std::string runtime_dir = env("XDG_RUNTIME_DIR");
        if (runtime_dir.empty()) return false;
        socket_path = runtime_dir + "/" + socket_path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path exactly as long as sun_path is refused as well, because the copy below includes the
    // terminating zero.
    if (socket_path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    platform::UniqueFile fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return fd && ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// Whether Qt's plugin for `platform` is installed where Qt will look for it.
bool platform_plugin_installed(const std::string& platform) {
    const QString file = "libq" + QString::fromStdString(platform) + ".so";
    QStringList folders = QCoreApplication::libraryPaths();
    const std::string extra = env("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!extra.empty()) folders.prepend(QString::fromStdString(extra));
    for (const QString& folder : folders) {
        // Library paths hold plugins in a platforms subfolder, while QT_QPA_PLATFORM_PLUGIN_PATH
        // may name the plugin folder itself, so both places are tried.
        if (QFileInfo::exists(folder + "/platforms/" + file) || QFileInfo::exists(folder + "/" + file)) return true;
    }
    return false;
}

// Plugin file name stems of the platforms this launcher knows how to probe.
std::string plugin_stem(const std::string& platform) {
    if (platform == "wayland") return "wayland-generic";
    return platform;
}

bool reachable(const std::string& platform) {
    const bool known = platform == "xcb" || platform == "wayland" || platform == "wayland-egl" ||
                       platform == "offscreen" || platform == "minimal";
    if (!known || !platform_plugin_installed(plugin_stem(platform))) return false;
    if (platform == "xcb") return x_server_answers();
    if (platform.starts_with("wayland")) return wayland_compositor_answers();
    return true;  // offscreen and minimal need no display
}

std::vector<std::string> candidates() {
    const std::string requested = env("QT_QPA_PLATFORM");
    std::vector<std::string> names;
    // A set QT_QPA_PLATFORM is the whole list: if none of its names passes, the display variables
    // are not tried.
    if (!requested.empty()) {
        for (const QString& entry : QString::fromStdString(requested).split(';', Qt::SkipEmptyParts)) {
            names.push_back(entry.section(':', 0, 0).trimmed().toStdString());  // drop ":options"
        }
        return names;
    }
    // Wayland goes first when both variables are set, as in a Wayland session that also offers an
    // X server.
    if (!env("WAYLAND_DISPLAY").empty()) names.push_back("wayland");
    if (!env("DISPLAY").empty()) names.push_back("xcb");
    return names;
}

}  // namespace

std::optional<std::string> usable_platform() {
    for (const std::string& platform : candidates()) {
        if (reachable(platform)) return platform;
    }
    return std::nullopt;
}

}  // namespace razorezi::launcher
