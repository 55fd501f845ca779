/*
 * Runs decide_range() over a table of Range header values and file sizes and checks whether it
 * answers with the whole file, a part of it or a range that can't be satisfied. First and last are
 * compared only for partial answers; the zeros in the other rows are fillers.
 */
#include "protocol/byte_range.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace razorezi {
namespace {

using Kind = RangeDecision::Kind;

TEST(DecideRange, WorkedTableAndUnreadableValues) {
    struct Case {
        std::optional<std::string> header;
        std::uint64_t size;
        Kind kind;
        std::uint64_t first;
        std::uint64_t last;
    };
    // Both ends are inclusive and the last is cut to the size: 900-5000 of 1000 gives 900 to 999.
    // A start at or past the size is unsatisfiable, and that is decided before the order of the
    // ends, so 5-2 is unsatisfiable for size 0 while 500-100 of 1000 falls back to the whole file.
    // Numbers too big for 64 bits count as very large: as a start they are unsatisfiable, as an
    // end they are cut to 999.
    const Case cases[] = {
        {std::nullopt, 1000, Kind::whole, 0, 0},
        {"bytes=0-", 1000, Kind::partial, 0, 999},
        {"bytes=100-199", 1000, Kind::partial, 100, 199},
        {"bytes=900-5000", 1000, Kind::partial, 900, 999},
        {"bytes=999-", 1000, Kind::partial, 999, 999},
        {"bytes=1000-", 1000, Kind::unsatisfiable, 0, 0},
        {"bytes=500-100", 1000, Kind::whole, 0, 0},
        {"bytes=-100", 1000, Kind::whole, 0, 0},
        {"bytes=0-99,200-299", 1000, Kind::whole, 0, 0},
        {"Bytes=0-99", 1000, Kind::whole, 0, 0},
        {"bytes=0-", 0, Kind::unsatisfiable, 0, 0},
        {"bytes=0-0", 0, Kind::unsatisfiable, 0, 0},
        {"bytes=5-2", 0, Kind::unsatisfiable, 0, 0},
        {"bytes=0-0", 1, Kind::partial, 0, 0},
        {"bytes= 7 -\t9 ", 1000, Kind::partial, 7, 9},
        {"bytes=1-2-3", 1000, Kind::partial, 1, 2},
        {"bytes=1000-abc", 1000, Kind::whole, 0, 0},  // unreadable before it is unsatisfiable
        {"bytes=18446744073709551616-", 1000, Kind::unsatisfiable, 0, 0},
        {"bytes=0-99999999999999999999999", 1000, Kind::partial, 0, 999},
        {"bytes=18446744073709551615-18446744073709551615", 1000, Kind::unsatisfiable, 0, 0},
        {"bytes=+5-9", 1000, Kind::whole, 0, 0},
        {"bytes=5- ", 1000, Kind::whole, 0, 0},
        {"bytes=5", 1000, Kind::whole, 0, 0},
        {"bytes=", 1000, Kind::whole, 0, 0},
        {"bytes=-", 1000, Kind::whole, 0, 0},
        {" bytes=0-9", 1000, Kind::whole, 0, 0},
        {"", 1000, Kind::whole, 0, 0},
    };
    for (const auto& c : cases) {
        // No header and an empty header are separate inputs. The view points into the row's
        // string, which outlives the call.
        const auto header = c.header ? std::optional<std::string_view>(*c.header) : std::nullopt;
        const RangeDecision got = decide_range(header, c.size);
        const std::string label = c.header.value_or("(none)") + " of " + std::to_string(c.size);
        EXPECT_EQ(got.kind, c.kind) << label;
        if (c.kind != Kind::partial) continue;
        EXPECT_EQ(got.first, c.first) << label;
        EXPECT_EQ(got.last, c.last) << label;
    }
}

}  // namespace
}  // namespace razorezi
