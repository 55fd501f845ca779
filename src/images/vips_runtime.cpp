#include "images/vips_runtime.hpp"

#include <vips/vips8>

#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/thread_priority.hpp"

namespace razorezi {

namespace {

void start_vips() {
    if (VIPS_INIT("razorezi") != 0) throw std::runtime_error("image library failed to start");
    vips_cache_set_max(0);
    vips_block_untrusted_set(TRUE);
    // BMP decodes through ImageMagick where the library has it; callers hand
    // it buffers that start with the BMP signature and nothing else.
    vips_operation_block_set("VipsForeignLoadMagickBuffer", FALSE);
}

// The library's worker threads come from one thread that it starts at its
// start and that hands its priority on to them: started from a background
// thread, every decode yields the cores to the threads that answer people,
// whichever thread asks for it.
void start_vips_in_background() {
    std::exception_ptr failure;
    std::thread starter([&failure] {
        platform::run_this_thread_in_background();
        try {
            start_vips();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    starter.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

std::string failure_text(const std::exception& error) {
    std::string text = error.what();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
}

void ensure_vips() {
    static std::once_flag once;
    std::call_once(once, start_vips_in_background);
}

}  // namespace razorezi
