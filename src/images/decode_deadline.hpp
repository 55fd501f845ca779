#pragma once

#include <vips/vips.h>

#include <array>
#include <atomic>
#include <chrono>

namespace razorezi {

// Stops the computation of an image once it has run past its time budget:
// the image library then fails the write at its next unit of work (a strip
// or tile of pixels). Watches from construction to destruction.
class DecodeDeadline {
public:
    using Clock = std::chrono::steady_clock;

    DecodeDeadline(VipsImage* image, Clock::duration budget);
    DecodeDeadline(const DecodeDeadline&) = delete;
    DecodeDeadline& operator=(const DecodeDeadline&) = delete;
    ~DecodeDeadline();

    // Whether the budget ran out and the computation was told to stop.
    bool passed() const { return passed_.load(); }

private:
    static void on_progress(VipsImage* image, VipsProgress* progress, void* self);

    VipsImage* image_;
    Clock::time_point until_;
    std::array<unsigned long, 2> handlers_{};
    std::atomic<bool> passed_{false};
};

}  // namespace razorezi
