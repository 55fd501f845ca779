#include "platform/thread_priority.hpp"

#include <windows.h>

namespace razorezi::platform {

bool run_this_thread_in_background() {
    return ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL) != 0;
}

}  // namespace razorezi::platform
