#include "platform/console.hpp"

#include <signal.h>

#include <istream>

namespace razorezi::platform {

void prepare_console() {}

bool read_console_line(std::istream& in, std::string& line) { return static_cast<bool>(std::getline(in, line)); }

namespace {

sigset_t interrupt_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

// SIGINT stays blocked in this thread and every thread started afterwards,
// so only sigtimedwait() takes it.
InterruptWait::InterruptWait() {
    const sigset_t set = interrupt_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

InterruptWait::~InterruptWait() = default;

void InterruptWait::wait() {
    const sigset_t set = interrupt_set();
    const timespec one_second{1, 0};
    while (sigtimedwait(&set, nullptr, &one_second) != SIGINT) {
    }
}

}  // namespace razorezi::platform
