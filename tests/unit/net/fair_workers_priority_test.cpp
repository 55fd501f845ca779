#include "net/fair_workers.hpp"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <future>

namespace razorezi {
namespace {

#if defined(__linux__)
// The nice value of the thread that runs a job of a pool of each priority:
// background threads yield to the others, interactive ones keep the
// process's own value, and the thread that made the pool is left alone.
TEST(FairWorkersPriority, BackgroundThreadsRunNicerThanTheRest) {
    const auto nice_of_this_thread = [] {
        errno = 0;
        return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    };
    const int own = nice_of_this_thread();
    const auto nice_in = [&](FairWorkers::Priority priority) {
        FairWorkers workers(2, 4, priority);
        std::promise<int> seen;
        EXPECT_TRUE(workers.post("client", [&] { seen.set_value(nice_of_this_thread()); }));
        return seen.get_future().get();
    };
    EXPECT_EQ(nice_in(FairWorkers::Priority::interactive), own);
    EXPECT_EQ(nice_in(FairWorkers::Priority::background), std::min(own + 10, 19));
    EXPECT_EQ(nice_of_this_thread(), own);
}
#endif

}  // namespace
}  // namespace razorezi
