/*
 * Keeps texts in a list ordered by use, with a hash index of iterators into it, under one mutex. A
 * hit moves its entry to the front and eviction takes from the back, so list, index and byte total
 * must change together.
 */
#include "images/thumbnail_memory.hpp"

#include <functional>

namespace razorezi {

ThumbnailKey thumbnail_key(const platform::EntryStatus& info, int side) {
    return {info.identity, info.size, info.modified_ns, side};
}

std::size_t ThumbnailMemory::Hash::operator()(const ThumbnailKey& key) const {
    std::size_t seed = 0;
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::uint64_t>{}(key.file.volume));
    mix(std::hash<std::uint64_t>{}(key.file.high));
    mix(std::hash<std::uint64_t>{}(key.file.low));
    mix(std::hash<std::uint64_t>{}(key.size));
    mix(std::hash<std::int64_t>{}(key.mtime_ns));
    mix(std::hash<int>{}(key.side));
    return seed;
}

std::optional<std::string> ThumbnailMemory::find(const ThumbnailKey& key) {
    const std::lock_guard lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    // Splicing relinks the node without copying it, so the iterator held in the index stays valid.
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
}

void ThumbnailMemory::store(const ThumbnailKey& key, std::string jpeg) {
    // Also keeps the subtraction below from wrapping under zero.
    if (cost(jpeg) > max_bytes_) return;
    const std::lock_guard lock(mutex_);
    if (const auto found = index_.find(key); found != index_.end()) {
        bytes_ -= cost(found->second->second);
        order_.erase(found->second);
        index_.erase(found);
    }
    // With a bound of 1000 and a new cost of 300, entries go until at most 700 bytes remain.
    drop_oldest_beyond(max_bytes_ - cost(jpeg));
    bytes_ += cost(jpeg);
    order_.emplace_front(key, std::move(jpeg));
    index_.emplace(key, order_.begin());
}

void ThumbnailMemory::drop_oldest_beyond(std::size_t bound) {
    while (bytes_ > bound && !order_.empty()) {
        bytes_ -= cost(order_.back().second);
        // The key is read from the list node, so this comes before pop_back.
        index_.erase(order_.back().first);
        order_.pop_back();
    }
}

std::size_t ThumbnailMemory::bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

std::size_t ThumbnailMemory::entries() const {
    const std::lock_guard lock(mutex_);
    return order_.size();
}

}  // namespace razorezi
