/*
 * Stores made-up thumbnails in a ThumbnailMemory and checks which of them it still finds, and how
 * many bytes it counts, as keys change and the byte bound is reached. Payloads are sized so that
 * an entry costs a round number, which lets the bounds be written as multiples of ENTRY. Lookups
 * matter to the order of the steps, because a hit also makes its entry the most recently used.
 */
#include "images/thumbnail_memory.hpp"

#include <gtest/gtest.h>

#include <string>

namespace razorezi {
namespace {

constexpr std::size_t ENTRY = 1000;  // bytes each test thumbnail costs in the cache

// Keys differ in the file's low identity only, so a hit or miss depends on that number alone.
ThumbnailKey key(std::uint64_t file) {
    return {.file = {.volume = 1, .high = 0, .low = file}, .size = 5000, .mtime_ns = 42, .side = 200};
}

// The overhead is taken off so that payload and overhead add up to ENTRY, which must stay the
// larger of the two or the subtraction wraps. The fill byte tells entries apart.
std::string jpeg(char fill) { return std::string(ENTRY - ThumbnailMemory::ENTRY_OVERHEAD, fill); }

TEST(ThumbnailMemory, ReturnsWhatWasStoredUnderTheSameKeyOnly) {
    ThumbnailMemory cache(10 * ENTRY);
    EXPECT_FALSE(cache.find(key(1)));
    cache.store(key(1), jpeg('a'));
    EXPECT_EQ(cache.find(key(1)), jpeg('a'));
    EXPECT_FALSE(cache.find(key(2)));
    // Storing again under a key replaces the entry and counts its bytes once.
    cache.store(key(1), jpeg('b'));
    EXPECT_EQ(cache.find(key(1)), jpeg('b'));
    EXPECT_EQ(cache.entries(), 1u);
    EXPECT_EQ(cache.bytes(), ENTRY);
}

TEST(ThumbnailMemory, KeyHoldsFileIdentitySizeModificationTimeAndSide) {
    platform::EntryStatus info;
    info.kind = platform::EntryKind::file;
    info.identity = {.volume = 7, .high = 0, .low = 99};
    info.size = 1234;
    // The trailing 5 nanoseconds are lost if the time is cut to whole seconds anywhere on the way
    // into the key.
    info.modified_ns = 1700000000'000000005;
    const ThumbnailKey base = thumbnail_key(info, 200);
    EXPECT_EQ(base.mtime_ns, 1700000000'000000005);

    ThumbnailMemory cache(10 * ENTRY);
    cache.store(base, jpeg('a'));
    // The key is built afresh, so it must match by value.
    EXPECT_TRUE(cache.find(thumbnail_key(info, 200)));

    // Applies one change to a copy of info and the side, so each key below differs from base in a
    // single field.
    const auto changed = [&](auto change) {
        platform::EntryStatus other = info;
        int side = 200;
        change(other, side);
        return thumbnail_key(other, side);
    };
    const ThumbnailKey misses[] = {
        changed([](platform::EntryStatus& s, int&) { s.modified_ns += 1; }),  // rewritten within the same second
        changed([](platform::EntryStatus& s, int&) { s.modified_ns -= 60'000'000'000; }),
        changed([](platform::EntryStatus& s, int&) { s.size += 1; }),
        changed([](platform::EntryStatus& s, int&) { s.identity.low += 1; }),  // another file
        changed([](platform::EntryStatus& s, int&) { s.identity.high += 1; }),
        changed([](platform::EntryStatus& s, int&) { s.identity.volume += 1; }),
        changed([](platform::EntryStatus&, int& side) { side = 100; }),
    };
    for (const ThumbnailKey& miss : misses) EXPECT_FALSE(cache.find(miss));
}

TEST(ThumbnailMemory, DropsTheLeastRecentlyUsedBeyondItsByteBound) {
    ThumbnailMemory cache(3 * ENTRY);
    cache.store(key(1), jpeg('1'));
    cache.store(key(2), jpeg('2'));
    cache.store(key(3), jpeg('3'));
    // Exactly at the bound nothing is dropped yet.
    EXPECT_EQ(cache.bytes(), 3 * ENTRY);
    ASSERT_TRUE(cache.find(key(1)));  // now 2 is the least recently used
    cache.store(key(4), jpeg('4'));
    EXPECT_FALSE(cache.find(key(2)));
    EXPECT_TRUE(cache.find(key(1)));
    EXPECT_TRUE(cache.find(key(3)));
    EXPECT_TRUE(cache.find(key(4)));
    EXPECT_EQ(cache.bytes(), 3 * ENTRY);

    // A larger thumbnail pushes out as many old ones as it needs.
    cache.store(key(5), std::string(2 * ENTRY - ThumbnailMemory::ENTRY_OVERHEAD, '5'));
    // 3000 bytes held plus 2000 new make 5000; dropping 1 and then 3 brings that to 3000, which
    // fits, so 4 stays.
    EXPECT_EQ(cache.entries(), 2u);  // 4 and 5 (1 and 3 were older)
    EXPECT_TRUE(cache.find(key(4)));
    EXPECT_TRUE(cache.find(key(5)));
    EXPECT_LE(cache.bytes(), 3 * ENTRY);
}

TEST(ThumbnailMemory, KeepsNothingLargerThanItsWholeBound) {
    ThumbnailMemory cache(3 * ENTRY);
    cache.store(key(1), jpeg('1'));
    // The payload alone equals the bound and the overhead takes it past. It must be turned away
    // without first evicting entry 1.
    cache.store(key(2), std::string(3 * ENTRY, 'x'));
    EXPECT_FALSE(cache.find(key(2)));
    EXPECT_TRUE(cache.find(key(1)));
    EXPECT_EQ(cache.bytes(), ENTRY);
}

}  // namespace
}  // namespace razorezi
