#pragma once

#include <cstddef>

#include "net/byte_budget.hpp"

namespace razorezi {

// What the server holds in memory for all its connections together, so that
// many slow or stalled clients cannot fill the machine's memory. Past a
// budget, or past its address's share of one, a request is told to come
// back (503 with Retry-After).
struct MemoryBudgets {
    // Request bodies read whole before their endpoint runs (lists of paths,
    // at most 16 MiB each; what the page sends is a few KiB): eight of the
    // largest at once.
    static constexpr std::size_t BODY_BYTES = std::size_t{128} << 20;
    // Replies made in memory and waiting to be sent (listings, thumbnails,
    // QR codes): a listing of 10,000 entries is about 2 MiB, so a hundred
    // people opening big folders at once still fit.
    static constexpr std::size_t REPLY_BYTES = std::size_t{256} << 20;
    // One client address may hold a quarter of each: a device that stalls
    // as many requests as it can leaves the rest to everyone else.
    static constexpr std::size_t CLIENT_SHARE = 4;

    ByteBudget bodies{BODY_BYTES, BODY_BYTES / CLIENT_SHARE};
    ByteBudget replies{REPLY_BYTES, REPLY_BYTES / CLIENT_SHARE};
};

}  // namespace razorezi
