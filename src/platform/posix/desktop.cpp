/*
 * Tells from environment variables alone whether a desktop is set up, and opens a URL through
 * xdg-open in a child process the caller does not wait for.
 */
#include "platform/desktop.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace razorezi::platform {

namespace {

bool has_display() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

}  // namespace

// QT_QPA_PLATFORM counts as well, since Qt can run on a platform such as offscreen with no
// display.
bool desktop_configured() { return has_display() || std::getenv("QT_QPA_PLATFORM") != nullptr; }

void launch_browser(const std::string& url) {
    if (!has_display()) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // No shell reads these arguments, so characters such as & in the URL need no quoting.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char* const*>(argv), environ) == 0) {
        // xdg-open hands the URL over and exits; reap it so no zombie stays.
        std::thread reaper([pid] { waitpid(pid, nullptr, 0); });
        reaper.detach();
    }
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace razorezi::platform
