// The "Range" header reader: whatever the header and the file size, the
// answer is one of the three kinds and a partial range lies inside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "protocol/byte_range.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < sizeof(std::uint64_t)) return 0;
    std::uint64_t file_size = 0;
    std::memcpy(&file_size, data, sizeof file_size);
    // Small sizes are the interesting ones; keep the full range reachable too.
    if ((file_size >> 63) == 0) file_size %= 4096;
    const std::string_view header(reinterpret_cast<const char*>(data) + sizeof file_size, size - sizeof file_size);

    using Kind = razorezi::RangeDecision::Kind;
    const auto decision = razorezi::decide_range(header, file_size);
    switch (decision.kind) {
        case Kind::whole:
            break;
        case Kind::partial:
            if (decision.first > decision.last || decision.last >= file_size) __builtin_trap();
            if (!header.starts_with("bytes=")) __builtin_trap();
            break;
        case Kind::unsatisfiable:
            if (!header.starts_with("bytes=")) __builtin_trap();
            break;
        default:
            __builtin_trap();
    }
    if (razorezi::decide_range(std::nullopt, file_size).kind != Kind::whole) __builtin_trap();
    return 0;
}
