#include "app/console_run.hpp"

#include <signal.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "app/browser.hpp"
#include "app/config.hpp"
#include "app/runtime.hpp"

namespace razorezi {

namespace {

constexpr std::string_view WHITESPACE = " \t\n\r\f\v";

std::string trim(std::string_view text, std::string_view chars) {
    const size_t first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) return "";
    const size_t last = text.find_last_not_of(chars);
    return std::string(text.substr(first, last - first + 1));
}

// One answer; the end of input counts as an empty answer.
std::string prompt(std::istream& in, std::string_view question) {
    std::cout << question << std::flush;
    std::string line;
    if (!std::getline(in, line)) {
        std::cout << "\n";
        return "";
    }
    return line;
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Blocks SIGINT in this thread and every thread started afterwards, so that
// only wait_for_interrupt() takes it.
sigset_t block_interrupt() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

void wait_for_interrupt(const sigset_t& set) {
    const timespec one_second{1, 0};
    while (sigtimedwait(&set, nullptr, &one_second) != SIGINT) {
    }
}

}  // namespace

int _console_run(std::istream& in) {
    std::cout << "\nEnter the full path to the folder you want to share:\n";
    const std::string folder = trim(trim(prompt(in, "  Folder: "), WHITESPACE), "\"");
    if (folder.empty()) {
        std::cout << "No folder. Exiting." << std::endl;
        return 0;
    }
    if (!is_folder(folder)) {
        std::cout << "Not a directory: " << folder << std::endl;
        return 1;
    }
    const std::string pin_answer = trim(prompt(in, "  Delete PIN (Enter for '" + default_pin() + "'): "), WHITESPACE);

    CONFIG.share_dir = std::filesystem::canonical(std::filesystem::absolute(folder)).string();
    CONFIG.pin = pin_answer.empty() ? default_pin() : pin_answer;

    const sigset_t interrupt = block_interrupt();
    Runtime runtime;
    try {
        runtime._start_servers();
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
    open_browser(lan_url());
    std::cout << "  Press Ctrl+C to stop.\n" << std::endl;

    wait_for_interrupt(interrupt);
    std::cout << "\n  \U0001F44B Razorezi stopped." << std::endl;
    runtime.shutdown();
    return 0;
}

}  // namespace razorezi
