#include "platform/process.hpp"

#include <signal.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>

namespace razorezi::platform {

#if defined(__GLIBC__)
// How glibc's allocator holds memory, so that the resident size comes back
// near idle after a burst (bench/memory_bench.py: 100 stalled bodies and 100
// unread listings, then 20 s). Left to itself, glibc raises its thresholds
// to the largest block freed (up to 32 MiB mapped apart, 64 MiB kept at the
// top of a thread's arena) and makes up to eight arenas per core; trimming
// does not shrink those arenas' tops, and 44 MiB stayed over idle. With two
// arenas and fixed thresholds the process comes back to idle, and a listing
// of 10,000 entries takes no longer (fixing the thresholds at 1 MiB did the
// same for memory but made that listing 17 % slower).
struct AllocatorSettings {
    // The threads that allocate in bulk are few (listings, pictures,
    // archives); two arenas keep their retention at two tops.
    static constexpr int ARENAS = 2;
    // Blocks up to this size come from the arenas, as glibc's own ceiling.
    static constexpr int MAPPED_APART_FROM = 32 << 20;
    // Free space at an arena's top beyond this goes back at once.
    static constexpr int KEPT_AT_TOP = 16 << 20;
};
#endif

void prepare_process() {
    ::signal(SIGPIPE, SIG_IGN);
#if defined(__GLIBC__)
    ::mallopt(M_ARENA_MAX, AllocatorSettings::ARENAS);
    ::mallopt(M_MMAP_THRESHOLD, AllocatorSettings::MAPPED_APART_FROM);
    ::mallopt(M_TRIM_THRESHOLD, AllocatorSettings::KEPT_AT_TOP);
#endif
}

std::size_t raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20 : static_cast<std::size_t>(limit.rlim_cur);
}

// glibc keeps freed memory in its arenas (one per thread that allocated, up
// to eight per core) until asked; other C libraries return it themselves.
void return_free_memory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace razorezi::platform
