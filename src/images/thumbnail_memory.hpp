#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/entry_status.hpp"

namespace razorezi {

// Names one version of one file's thumbnail: the file by its identity (the
// same file under any path), its size and modification time (a changed file
// misses), and the thumbnail's side.
struct ThumbnailKey {
    platform::FileIdentity file;
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
    int side = 0;

    bool operator==(const ThumbnailKey&) const = default;
};

ThumbnailKey thumbnail_key(const platform::EntryStatus& info, int side);

// Texts kept under a thumbnail key: the JPEGs of thumbnails made, or the
// reasons files failed. The least recently used go first, within a bound
// on the bytes they hold. Safe to use from several threads.
class ThumbnailMemory {
public:
    // Counted per entry besides its JPEG bytes: key, list and map nodes.
    static constexpr std::size_t ENTRY_OVERHEAD = 128;

    explicit ThumbnailMemory(std::size_t max_bytes) : max_bytes_(max_bytes) {}

    // The thumbnail stored under `key`, now the most recently used.
    std::optional<std::string> find(const ThumbnailKey& key);
    // Stores `jpeg`, dropping the least recently used entries beyond the bound;
    // a thumbnail larger than the whole bound is not kept.
    void store(const ThumbnailKey& key, std::string jpeg);

    std::size_t bytes() const;
    std::size_t entries() const;

private:
    struct Hash {
        std::size_t operator()(const ThumbnailKey& key) const;
    };
    using Entry = std::pair<ThumbnailKey, std::string>;

    static std::size_t cost(const std::string& jpeg) { return jpeg.size() + ENTRY_OVERHEAD; }
    void drop_oldest_beyond(std::size_t bound);

    const std::size_t max_bytes_;
    mutable std::mutex mutex_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<ThumbnailKey, std::list<Entry>::iterator, Hash> index_;
    std::size_t bytes_ = 0;
};

}  // namespace razorezi
