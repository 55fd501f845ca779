#pragma once

#include <vips/vips.h>

#include <array>
#include <atomic>
#include <chrono>

#include "images/facts/decode_time_limit.hpp"

namespace razorezi {

// Stops the computation of an image once its time limit has passed: the
// image library then fails the write at its next unit of work (a strip or
// tile of pixels). Watches from construction to destruction.
class DecodeDeadline {
public:
    DecodeDeadline(VipsImage* image, const DecodeTimeLimit& limit);
    DecodeDeadline(const DecodeDeadline&) = delete;
    DecodeDeadline& operator=(const DecodeDeadline&) = delete;
    ~DecodeDeadline();

    // Whether the limit passed and the computation was told to stop.
    bool passed() const { return passed_.load(); }

private:
    static void on_progress(VipsImage* image, VipsProgress* progress, void* self);

    VipsImage* image_;
    DecodeTimeLimit limit_;
    std::array<unsigned long, 2> handlers_{};
    std::atomic<bool> passed_{false};
};

}  // namespace razorezi
