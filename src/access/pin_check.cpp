/*
 * Compares two PINs by gathering every difference into one value that is tested only at the end.
 */
#include "access/pin_check.hpp"

#include <cstddef>

namespace razorezi {

bool pin_matches(std::string_view given, std::string_view expected) {
    if (expected.empty()) return false;  // no PIN configured: nothing can match
    // Nonzero for unequal lengths, so "12341234" fails against "1234" although the wrapped index
    // below finds every byte equal.
    std::size_t difference = given.size() ^ expected.size();
    for (std::size_t i = 0; i < given.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i]) ^
                      static_cast<unsigned char>(expected[i % expected.size()]);
    }
    return difference == 0;
}

}  // namespace razorezi
