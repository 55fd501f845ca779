#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace razorezi {

// How to answer a download given its "Range" header.
struct RangeDecision {
    enum class Kind {
        whole,          // no usable range: the whole file, status 200
        partial,        // bytes first..last (inclusive), status 206
        unsatisfiable,  // the range starts at or past the end: 416
    };
    Kind kind = Kind::whole;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

// Reads a single "bytes=first-last" range against a file of `size` bytes.
// Anything unreadable (no "bytes=" prefix, a suffix range, a list of ranges,
// last before first) falls back to the whole file.
RangeDecision decide_range(std::optional<std::string_view> header, std::uint64_t size);

}  // namespace razorezi
