#include "uploads/tus/upload_registry.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "uploads/tus/upload_id.hpp"

namespace razorezi {
namespace {

using std::chrono::hours;
using std::chrono::seconds;

const UploadTime T0 = UploadTime{} + seconds(1'750'000'000);
constexpr std::uint64_t PLENTY = 1ull << 40;

UploadLimits small_limits() {
    UploadLimits limits;
    limits.expiry = hours(1);
    limits.per_client = 3;
    limits.total = 5;
    limits.disk_reserve = 100;
    return limits;
}

// Ids "id1", "id2", ... in turn.
UploadRegistry::IdSource counting_ids() {
    return [n = 0]() mutable { return "id" + std::to_string(++n); };
}

NewUpload upload_of(std::uint64_t length, std::string client = "10.0.0.1", std::string batch = "") {
    return NewUpload{length, std::move(client), UploadMetadata{"a.txt", "", std::move(batch), ""}};
}

class Registry : public ::testing::Test {
protected:
    std::string create(std::uint64_t length, std::string client = "10.0.0.1", std::string batch = "",
                       UploadTime at = T0) {
        const auto made = registry.create(upload_of(length, std::move(client), std::move(batch)), PLENTY, at);
        EXPECT_TRUE(made) << (made ? "" : made.error().message);
        return made ? made->id : "";
    }
    unsigned refusal_of_create(std::uint64_t length, std::string client, std::uint64_t free_bytes = PLENTY) {
        const auto made = registry.create(upload_of(length, std::move(client)), free_bytes, T0);
        return made ? 0 : made.error().status;
    }
    // Writes `bytes` more in one request.
    WriteEnd write(const std::string& id, std::uint64_t from, std::uint64_t bytes, UploadTime at = T0) {
        const auto started = registry.begin_write(id, from, at);
        EXPECT_TRUE(started);
        if (!started) return {};
        EXPECT_TRUE(registry.advance(id, started->writer, from + bytes, at));
        return registry.end_write(id, started->writer, at);
    }

    UploadRegistry registry{small_limits(), counting_ids()};
};

TEST(UploadId, HoldsAHundredAndTwentyEightRandomBitsInHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = random_upload_id();
        ASSERT_EQ(id.size(), 32u);
        ASSERT_TRUE(is_upload_id(id)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
    for (const char* text : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                             "0123456789ABCDEF0123456789abcdef", "../3456789abcdef0123456789abcdef",
                             "0123456789abcdef0123456789abcdeg"}) {
        EXPECT_FALSE(is_upload_id(text)) << text;
    }
}

TEST_F(Registry, OffsetsMoveOnlyThroughTheWriterThatHoldsTheUpload) {
    const std::string id = create(100);
    struct Step {
        const char* what;
        std::uint64_t offset;
        unsigned refused;  // 0: let in
    };
    const Step before_writing[] = {{"ahead of the upload", 10, 409}, {"at its offset", 0, 0}};
    std::uint64_t writer = 0;
    for (const auto& step : before_writing) {
        const auto started = registry.begin_write(id, step.offset, T0);
        EXPECT_EQ(started ? 0u : started.error().status, step.refused) << step.what;
        if (started) writer = started->writer;
    }
    EXPECT_EQ(registry.begin_write(id, 0, T0 + seconds(14)).error().status, 409u) << "a second writer";
    EXPECT_FALSE(registry.advance(id, writer + 1, 40, T0)) << "a grant never given";
    EXPECT_TRUE(registry.advance(id, writer, 40, T0));
    EXPECT_EQ(registry.find(id)->offset, 40u) << "seen while still writing";
    EXPECT_EQ(registry.end_write(id, writer, T0).kind, WriteEnd::Kind::open);
    EXPECT_EQ(registry.begin_write(id, 0, T0).error().status, 409u) << "behind the upload";
    EXPECT_TRUE(registry.begin_write(id, 40, T0));
    EXPECT_EQ(registry.begin_write("id99", 0, T0).error().status, 404u);
}

TEST_F(Registry, ACompleteUploadIsPlacedOnceThenAnswersAsFinished) {
    const std::string id = create(100);
    EXPECT_EQ(write(id, 0, 60).kind, WriteEnd::Kind::open);
    const WriteEnd end = write(id, 60, 40);
    ASSERT_EQ(end.kind, WriteEnd::Kind::complete);
    EXPECT_EQ(end.state.metadata.filename, "a.txt");
    EXPECT_EQ(registry.begin_write(id, 100, T0).error().status, 409u) << "while being placed";
    EXPECT_EQ(registry.terminate(id, T0).error().status, 409u);
    registry.finish(id, T0);

    const auto found = registry.find(id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->phase, UploadPhase::finished);
    EXPECT_EQ(found->offset, 100u);
    const auto again = registry.begin_write(id, 100, T0);  // the client missed the last reply
    ASSERT_TRUE(again);
    EXPECT_EQ(again->phase, UploadPhase::finished);
    EXPECT_EQ(registry.begin_write(id, 60, T0).error().status, 409u);
    EXPECT_EQ(registry.terminate(id, T0).error().status, 409u);
}

TEST_F(Registry, AnEmptyUploadIsCompleteAtOnce) {
    const std::string id = create(0);
    const auto started = registry.begin_write(id, 0, T0);
    ASSERT_TRUE(started);
    EXPECT_EQ(registry.end_write(id, started->writer, T0).kind, WriteEnd::Kind::complete);
}

TEST_F(Registry, AStalledWriterGivesWayToTheNextRequest) {
    const std::string id = create(100);
    const auto first = registry.begin_write(id, 0, T0);
    ASSERT_TRUE(first);
    ASSERT_TRUE(registry.advance(id, first->writer, 30, T0 + seconds(5)));
    EXPECT_EQ(registry.begin_write(id, 30, T0 + seconds(19)).error().status, 409u) << "still receiving";
    EXPECT_EQ(registry.begin_write(id, 0, T0 + seconds(20)).error().status, 409u) << "wrong offset all the same";
    const auto second = registry.begin_write(id, 30, T0 + seconds(20));
    ASSERT_TRUE(second) << "nothing received for 15 s";
    EXPECT_NE(second->writer, first->writer);

    EXPECT_FALSE(registry.holds(id, first->writer));
    EXPECT_FALSE(registry.advance(id, first->writer, 60, T0 + seconds(21))) << "the stalled one wakes up";
    EXPECT_EQ(registry.end_write(id, first->writer, T0 + seconds(21)).kind, WriteEnd::Kind::superseded);
    EXPECT_TRUE(registry.advance(id, second->writer, 100, T0 + seconds(22)));
    EXPECT_EQ(registry.end_write(id, second->writer, T0 + seconds(22)).kind, WriteEnd::Kind::complete);
}

TEST_F(Registry, TerminationStopsTheWriterAndForgetsTheUpload) {
    const std::string id = create(100);
    const auto started = registry.begin_write(id, 0, T0);
    ASSERT_TRUE(started);
    const auto removed = registry.terminate(id, T0);
    ASSERT_TRUE(removed);
    EXPECT_FALSE(registry.advance(id, started->writer, 10, T0));
    EXPECT_EQ(registry.end_write(id, started->writer, T0).kind, WriteEnd::Kind::gone);
    EXPECT_EQ(registry.find(id).error().status, 404u);
    EXPECT_EQ(registry.terminate(id, T0).error().status, 404u);
}

TEST_F(Registry, UploadsWithoutProgressExpireOnTheClockGiven) {
    const std::string idle = create(100);
    const std::string moving = create(100);
    const std::string stalled_writer = create(100);
    EXPECT_EQ(registry.find(idle)->expires, T0 + hours(1));
    write(moving, 0, 10, T0 + seconds(1800));
    EXPECT_EQ(registry.find(moving)->expires, T0 + seconds(1800) + hours(1));
    const auto stalled = registry.begin_write(stalled_writer, 0, T0);
    ASSERT_TRUE(stalled);

    EXPECT_TRUE(registry.expire(T0 + hours(1) - seconds(1)).empty());
    const auto dropped = registry.expire(T0 + hours(1));
    EXPECT_EQ(std::set<std::string>(dropped.begin(), dropped.end()), (std::set<std::string>{idle, stalled_writer}));
    EXPECT_EQ(registry.find(idle).error().status, 404u);
    EXPECT_FALSE(registry.advance(stalled_writer, stalled->writer, 5, T0 + hours(1)));
    EXPECT_TRUE(registry.find(moving));
    EXPECT_EQ(registry.expire(T0 + seconds(1800) + hours(1)), std::vector<std::string>{moving});
}

TEST_F(Registry, UploadsBeingPlacedNeverExpireAndFinishedOnesAreForgottenWithoutBytes) {
    const std::string placing = create(10);
    ASSERT_EQ(write(placing, 0, 10).kind, WriteEnd::Kind::complete);
    EXPECT_TRUE(registry.expire(T0 + hours(5)).empty());
    registry.finish(placing, T0 + hours(5));
    EXPECT_TRUE(registry.find(placing));
    EXPECT_TRUE(registry.expire(T0 + hours(6)).empty()) << "its bytes are in the share now";
    EXPECT_EQ(registry.find(placing).error().status, 404u);
}

TEST_F(Registry, OpenUploadsAreCappedPerClientAndInAll) {
    for (int i = 0; i < 3; ++i) create(1, "10.0.0.1");
    EXPECT_EQ(refusal_of_create(1, "10.0.0.1"), 429u);
    create(1, "10.0.0.2");
    create(1, "10.0.0.3");
    EXPECT_EQ(refusal_of_create(1, "10.0.0.4"), 503u) << "five open in all";
    EXPECT_EQ(refusal_of_create(1, "10.0.0.1"), 503u);

    ASSERT_TRUE(registry.terminate("id1", T0));
    EXPECT_EQ(refusal_of_create(1, "10.0.0.4"), 0u) << "a terminated upload frees its slot";
    ASSERT_EQ(write("id2", 0, 1).kind, WriteEnd::Kind::complete);
    registry.finish("id2", T0);
    EXPECT_EQ(refusal_of_create(1, "10.0.0.1"), 0u) << "a finished upload holds none";
}

TEST_F(Registry, ALengthBeyondTheFreeSpaceLessReserveAndClaimsIsRefused) {
    // 1000 free, 100 reserved: 900 for uploads.
    EXPECT_EQ(registry.room(1000), 900u);
    EXPECT_EQ(refusal_of_create(901, "a", 1000), 413u);
    EXPECT_EQ(refusal_of_create(600, "a", 1000), 0u);  // id1
    EXPECT_EQ(registry.room(1000), 300u) << "the first upload claims all it still needs";
    EXPECT_EQ(refusal_of_create(301, "b", 1000), 413u);
    write("id1", 0, 200);
    // 200 of its bytes are on the disk now (free 800), 400 still claimed.
    EXPECT_EQ(registry.room(800), 300u);
    EXPECT_EQ(refusal_of_create(300, "b", 800), 0u);
    EXPECT_EQ(registry.room(50), 0u);
}

TEST_F(Registry, OneBatchOfOneClientSharesTheStampOfItsFirstUpload) {
    const auto stamp_of = [&](const std::string& client, const std::string& batch, UploadTime at) {
        const auto made = registry.create(upload_of(5, client, batch), PLENTY, at);
        EXPECT_TRUE(made);
        return made ? made->stamp : "";
    };
    const std::string first = upload_time_stamp_at(T0);
    struct Case {
        const char* what;
        std::string client;
        std::string batch;
        UploadTime at;
        std::string stamp;
    };
    const Case cases[] = {
        {"the first of a batch", "10.0.0.1", "b1", T0, first},
        {"the same batch seconds later", "10.0.0.1", "b1", T0 + seconds(7), first},
        {"another batch", "10.0.0.1", "b2", T0 + seconds(7), upload_time_stamp_at(T0 + seconds(7))},
        {"the same batch id from another address", "10.0.0.2", "b1", T0 + seconds(9),
         upload_time_stamp_at(T0 + seconds(9))},
        {"no batch", "10.0.0.3", "", T0 + seconds(11), upload_time_stamp_at(T0 + seconds(11))},
    };
    for (const auto& c : cases) EXPECT_EQ(stamp_of(c.client, c.batch, c.at), c.stamp) << c.what;
}

TEST_F(Registry, ABatchOutlivesItsFinishedUploadsByTheExpiryTime) {
    const auto upload = [&](UploadTime at) {
        const auto made = registry.create(upload_of(1, "10.0.0.1", "b"), PLENTY, at);
        EXPECT_TRUE(made);
        EXPECT_EQ(write(made->id, 0, 1, at).kind, WriteEnd::Kind::complete);
        registry.finish(made->id, at);
        return made->stamp;
    };
    const std::string stamp = upload(T0);
    EXPECT_EQ(upload(T0 + seconds(30)), stamp) << "the previous file of the batch is done already";
    registry.expire(T0 + seconds(30) + hours(1) - seconds(1));
    EXPECT_EQ(upload(T0 + seconds(30) + hours(1) - seconds(1)), stamp);
    const UploadTime later = T0 + seconds(30) + hours(3);
    registry.expire(later);
    EXPECT_EQ(upload(later), upload_time_stamp_at(later)) << "forgotten once idle for the expiry time";
}

TEST(RegistryIds, NoIdRefusesTheUpload) {
    UploadRegistry registry(small_limits(), [] { return std::string(); });
    const auto made = registry.create(upload_of(1), PLENTY, T0);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().status, 503u);
}

}  // namespace
}  // namespace razorezi
