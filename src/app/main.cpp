/*
 * Prepares the process and console, finds the address and ports, then runs the desktop launcher
 * or, without one, the console mode.
 */
#include <iostream>

#include "app/config.hpp"
#include "app/console_run.hpp"
#include "app/launcher_loader.hpp"
#include "app/network.hpp"
#include "platform/console.hpp"
#include "platform/process.hpp"
#include "images/icon_file.hpp"
#include "text/console_log.hpp"

namespace {

void print_banner() {
    const std::string rule(55, '=');
    razorezi::log_lines(razorezi::LogStream::running, {"", rule, "  Razorezi \u2013 Elite LAN File Sharing", rule, ""});
}

}  // namespace

int main() {
    using namespace razorezi;
    platform::prepare_process();
    platform::prepare_console();
    script_dir();
    ensure_icon_file();

    print_banner();
    Config config = start_config();
    try {
        detect_network(config);
    } catch (const std::exception& error) {
        log_line(LogStream::diagnostics, error.what());
        return 1;
    }
    // Both stopped and exit_requested end with status 0; unavailable arrives as nullopt, so the
    // console run takes over with the detected settings.
    if (const auto launched = try_launch_gui(config)) return 0;
    return run_console(std::cin, config);
}
