#include "app/launcher_loader.hpp"

#include <memory>

#include "app/config.hpp"
#include "app/core_host.hpp"
#include "platform/desktop.hpp"
#include "platform/plugin_library.hpp"

namespace razorezi {

namespace {

constexpr std::string_view PLUGIN = "razorezi_launcher";

}  // namespace

std::optional<LaunchResult> try_launch_gui(const Config& config) {
    if (!platform::desktop_configured()) return std::nullopt;
    // The plugin stays loaded for the rest of the process: Qt keeps static
    // state that must not be unloaded while the process still runs.
    static const auto library = platform::PluginLibrary::load(script_dir() / platform::plugin_file_name(PLUGIN));
    if (!library) return std::nullopt;
    auto launch = reinterpret_cast<razorezi_launch_gui_fn>(library->symbol("razorezi_launch_gui"));
    if (launch == nullptr) return std::nullopt;
    static CoreHost host(config);
    const auto result = static_cast<LaunchResult>(launch(&host));
    if (result == LaunchResult::unavailable) return std::nullopt;
    return result;
}

}  // namespace razorezi
