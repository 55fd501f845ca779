#include "app/launcher_loader.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "app/config.hpp"
#include "app/core_host.hpp"

namespace razorezi {

namespace {

constexpr const char* PLUGIN_FILE = "librazorezi_launcher.so";

struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

bool display_configured() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
           std::getenv("QT_QPA_PLATFORM") != nullptr;
}

}  // namespace

std::optional<LaunchResult> try_launch_gui() {
    if (!display_configured()) return std::nullopt;
    const auto path = script_dir() / PLUGIN_FILE;
    // The plugin stays loaded for the rest of the process: Qt keeps static
    // state that must not be unloaded while the process still runs.
    static Library library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!library) return std::nullopt;
    auto launch = reinterpret_cast<razorezi_launch_gui_fn>(dlsym(library.get(), "razorezi_launch_gui"));
    if (launch == nullptr) return std::nullopt;
    static CoreHost host;
    const auto result = static_cast<LaunchResult>(launch(&host));
    if (result == LaunchResult::unavailable) return std::nullopt;
    return result;
}

}  // namespace razorezi
