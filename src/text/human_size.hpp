#pragma once

#include <cstdint>
#include <string>

namespace razorezi {

// A byte count for people: one decimal place and the largest unit of
// B, KB, MB, GB, TB that keeps the number below 1024 ("1.2 KB", "1024.0 TB").
std::string human_size(std::uint64_t bytes);

}  // namespace razorezi
