/*
 * Shortens a share path for display, counting UTF-8 code points so that the cut falls between
 * characters, not inside one.
 */
#include "launcher/share_label.hpp"

#include <vector>

namespace razorezi::launcher {

namespace {

constexpr size_t LONGEST_WHOLE = 45;
constexpr size_t KEPT_TAIL = 42;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Byte offsets where each code point starts.
std::vector<size_t> code_point_starts(std::string_view text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!is_continuation(static_cast<unsigned char>(text[i]))) starts.push_back(i);
    }
    return starts;
}

}  // namespace

std::string share_label_text(std::string_view path) {
    const std::string folder_sign = "\U0001F4C1 ";
    const auto starts = code_point_starts(path);
    if (starts.size() <= LONGEST_WHOLE) return folder_sign + std::string(path);
    // For 46 code points this is starts[4], so the first four give way to the ellipsis. The length
    // check above keeps the unsigned subtraction from wrapping.
    const size_t tail = starts[starts.size() - KEPT_TAIL];
    return folder_sign + "\u2026" + std::string(path.substr(tail));
}

}  // namespace razorezi::launcher
