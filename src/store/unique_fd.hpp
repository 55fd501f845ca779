#pragma once

#include "platform/unique_file.hpp"

namespace razorezi {

// Move-only owner of a file descriptor; closes it on destruction.
using UniqueFd = platform::UniqueFile;

}  // namespace razorezi
