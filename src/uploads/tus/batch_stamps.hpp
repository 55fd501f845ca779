#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "uploads/tus/upload_clock.hpp"

namespace razorezi {

// The time stamp each batch of resumable uploads is stored under: the
// first upload of a batch fixes it, and every later one of the same batch
// from the same client address gets the same stamp, so that a folder sent
// file by file lands in one time-stamped folder. A batch is remembered
// while any of its uploads is open, and for `keep` after its last one
// ended. Not thread-safe: its owner locks.
class BatchStamps {
public:
    // Batches remembered with none of their uploads open; past this the one
    // idle the longest is forgotten. Far more than one client chooses in a
    // day, and each costs little more than its id.
    static constexpr std::size_t IDLE_LIMIT = 1024;

    explicit BatchStamps(UploadClock::duration keep) : keep_(keep) {}

    // The stamp for a new upload of `batch` ("" for an upload of its own,
    // which gets the stamp of `now`) from `client`; counts it as open.
    std::string open(std::string_view client, std::string_view batch, UploadTime now);
    // One upload of the batch has ended (stored, removed or expired).
    void close(std::string_view client, std::string_view batch, UploadTime now);
    // Forgets batches idle for longer than `keep`.
    void forget_idle(UploadTime now);

    std::size_t size() const { return batches_.size(); }

private:
    struct Batch {
        std::string stamp;
        std::size_t open = 0;
        UploadTime idle_since;
    };
    static std::string key_of(std::string_view client, std::string_view batch);
    void forget_oldest_idle();

    UploadClock::duration keep_;
    std::map<std::string, Batch, std::less<>> batches_;
};

// "YYYYMMDD_HHMMSS_" of a moment in local time.
std::string upload_time_stamp_at(UploadTime time);

}  // namespace razorezi
