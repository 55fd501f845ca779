#pragma once

#include <atomic>
#include <cstdint>

#include "platform/unique_file.hpp"

namespace razorezi {

// The staging file of one open upload, held open from its creation until
// it is complete or dropped, so that no request opens it again; with the
// grant of the one request that may write it now (0: none), which the
// writer checks before each step without taking the registry's lock.
struct StagedFile {
    explicit StagedFile(platform::UniqueFile file) : handle(std::move(file)) {}

    platform::UniqueFile handle;
    std::atomic<std::uint64_t> writer{0};
};

}  // namespace razorezi
