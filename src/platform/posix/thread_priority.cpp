#include "platform/thread_priority.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

namespace razorezi::platform {

namespace {

// Ten steps nicer weighs about a tenth in the Linux scheduler: a listing
// worker waiting for a core gets it at once, while background threads still
// progress on a machine that is otherwise idle (nice 19 would starve them
// behind any busy program).
constexpr int BACKGROUND_NICER_BY = 10;
constexpr int NICEST = 19;

}  // namespace

bool run_this_thread_in_background() {
#if defined(__linux__)
    // Linux keeps a nice value per thread, addressed by its thread id.
    const auto thread_id = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread_id);
    if (now == -1 && errno != 0) return false;
    return ::setpriority(PRIO_PROCESS, thread_id, std::min(now + BACKGROUND_NICER_BY, NICEST)) == 0;
#else
    return false;  // elsewhere the nice value would lower the whole process
#endif
}

}  // namespace razorezi::platform
