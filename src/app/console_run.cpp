/*
 * Runs a share from the terminal: settles the access mode, the folder and the PIN in that order,
 * fills in the settings record, starts the servers and blocks until Ctrl+C. Giving no folder
 * returns 0, while a bad setting or a failed start returns 1.
 */
#include "app/console_run.hpp"

#include <filesystem>
#include <iostream>
#include <string>

#include "app/browser.hpp"
#include "app/config.hpp"
#include "app/runtime.hpp"
#include "platform/console.hpp"
#include "platform/path_text.hpp"
#include "text/console_log.hpp"
#include "text/trimmed.hpp"

namespace razorezi {

namespace {

constexpr std::string_view WHITESPACE = " \t\n\r\f\v";

// One answer; the end of input counts as an empty answer.
std::string prompt(std::istream& in, std::string_view question) {
    std::cout << question << std::flush;
    std::string line;
    // A closed input therefore ends the run at the folder question, but picks the default PIN at
    // the PIN question.
    if (!platform::read_console_line(in, line)) {
        std::cout << "\n";
        return "";
    }
    return line;
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as no folder instead of throwing.
    return std::filesystem::is_directory(platform::path_of_utf8(path), ec);
}

}  // namespace

int run_console(std::istream& in, Config& config) {
    std::string access_error;
    const auto access = access_from_environment(access_error);
    if (!access) {
        std::cout << access_error << std::endl;
        return 1;
    }
    config.access = *access;
    std::cout << "\nEnter the full path to the folder you want to share:\n";
    const std::string answer = prompt(in, "  Folder: ");
    // Whitespace goes first, so that the quotes around a pasted path are outermost when they are
    // trimmed; spaces inside the quotes stay.
    const std::string folder(trimmed(trimmed(answer, WHITESPACE), "\""));
    if (folder.empty()) {
        log_line(LogStream::running, "No folder. Exiting.");
        return 0;
    }
    if (!is_folder(folder)) {
        log_line(LogStream::running, "Not a directory: " + folder);
        return 1;
    }
    const std::string pin_line = prompt(in, "  Delete PIN (Enter for '" + default_pin() + "'): ");
    const std::string pin_answer(trimmed(pin_line, WHITESPACE));

    // Made absolute, with symbolic links and ".." resolved, so the share no longer depends on the
    // working directory.
    config.share_dir = platform::utf8_of(std::filesystem::canonical(std::filesystem::absolute(platform::path_of_utf8(folder))));
    config.pin = pin_answer.empty() ? default_pin() : pin_answer;
    config.secure = secure_from_environment();

    platform::InterruptWait interrupt;
    Runtime runtime;
    try {
        runtime.start_servers(config);
    } catch (const std::exception& error) {
        log_line(LogStream::diagnostics, error.what());
        return 1;
    }
    // Comes after a successful start, so that the page has a server to answer it.
    open_browser(lan_url(config));
    log_lines(LogStream::running, {"  Press Ctrl+C to stop.", ""});

    interrupt.wait();
    log_lines(LogStream::running, {"", "  \U0001F44B Razorezi stopped."});
    runtime.shutdown();
    return 0;
}

}  // namespace razorezi
