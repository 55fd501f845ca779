// The plugin's one exported entry point, called by the core's loader.

#include <QApplication>
#include <exception>
#include <iostream>
#include <string>

#include "app/launcher_api.hpp"
#include "launcher/display_probe.hpp"
#include "launcher/run_launcher.hpp"

// Exported by name: the core looks the function up when it loads the plugin.
#if defined(_WIN32)
#define RAZOREZI_PLUGIN_EXPORT __declspec(dllexport)
#else
#define RAZOREZI_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" RAZOREZI_PLUGIN_EXPORT int razorezi_launch_gui(razorezi::LauncherHost* host) {
    using razorezi::LaunchResult;
    if (host == nullptr) return static_cast<int>(LaunchResult::unavailable);
    // A host that already runs a QApplication (an embedding program) lends it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        return static_cast<int>(razorezi::launcher::launch_gui(*host));
    }
    const auto platform = razorezi::launcher::usable_platform();
    if (!platform) return static_cast<int>(LaunchResult::unavailable);
    try {
        // QApplication keeps argc and argv for its whole life.
        std::string program = "razorezi";
        std::string option = "-platform";
        std::string name = *platform;
        char* argv[] = {program.data(), option.data(), name.data(), nullptr};
        int argc = 3;
        QApplication application(argc, argv);
        return static_cast<int>(razorezi::launcher::launch_gui(*host));
    } catch (const std::exception& error) {
        std::cerr << "  [Razorezi] Launcher unavailable: " << error.what() << std::endl;
        return static_cast<int>(LaunchResult::unavailable);
    }
}
