#pragma once

#include <chrono>
#include <stdexcept>

namespace razorezi {

// A decode stopped at its time limit. The machine may only have been busy
// (other decodes, other programs), so unlike a picture whose own bytes
// fail, this says nothing about the file.
struct DecodeTimedOut : std::runtime_error {
    DecodeTimedOut() : std::runtime_error("decoding took too long") {}
};

// The moment by which one decode must be done, for every decoder: the
// image library's (watched by DecodeDeadline) and our own.
class DecodeTimeLimit {
public:
    using Clock = std::chrono::steady_clock;

    // `budget` from now.
    explicit DecodeTimeLimit(Clock::duration budget) : until_(Clock::now() + budget) {}
    // A decode that may take as long as it needs.
    static DecodeTimeLimit unlimited() { return DecodeTimeLimit(Clock::time_point::max()); }

    bool passed() const { return Clock::now() >= until_; }
    // Throws DecodeTimedOut once the limit has passed.
    void check() const {
        if (passed()) throw DecodeTimedOut();
    }

private:
    explicit DecodeTimeLimit(Clock::time_point until) : until_(until) {}

    Clock::time_point until_;
};

}  // namespace razorezi
