/*
 * Walks the upload registry through the life of an upload: creation, writing by one granted writer
 * at a time, completion, placing, finishing, removal and expiry. begin_write hands out a grant
 * that advance and end_write must show, and after end_write reports completion the caller places
 * the file and then calls finish. The time and the free disk space are arguments, so stalls,
 * expiry and shortage are played without waiting or filling a disk. The fixture gives each test a
 * new registry with low limits, and uploads made through its helpers stay in it and count in later
 * steps.
 */
#include "uploads/tus/upload_registry.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "uploads/tus/upload_id.hpp"

namespace razorezi {
namespace {

using std::chrono::hours;
using std::chrono::seconds;

// The clock of these tests: times are written as T0 plus an offset and handed to the registry, so
// results do not depend on when the tests run.
const UploadTime T0 = UploadTime{} + seconds(1'750'000'000);
// 2^40 free bytes, far above the lengths used here, so that disk space is not what refuses a
// creation.
constexpr std::uint64_t PLENTY = 1ull << 40;

// Low enough to reach with a handful of uploads. The two expiry times are far apart, 120 seconds
// against an hour, so a test can tell which one applied, and the reserve of 100 and the window of
// 1000 keep the sums of the disk tests easy to follow.
UploadLimits small_limits() {
    UploadLimits limits;
    limits.expiry = hours(1);
    limits.per_client = 3;
    limits.total = 5;
    limits.never_fed_expiry = seconds(120);
    limits.disk_reserve = 100;
    limits.claim_window = 1000;
    return limits;
}

// Ids "id1", "id2", ... in turn.
UploadRegistry::IdSource counting_ids() {
    // The counter lives in the lambda, hence mutable, so each new source starts again at "id1".
    return [n = 0]() mutable { return "id" + std::to_string(++n); };
}

NewUpload upload_of(std::uint64_t length, std::string client = "10.0.0.1", std::string batch = "") {
    return NewUpload{length, std::move(client), UploadMetadata{"a.txt", "", std::move(batch), ""}};
}

class Registry : public ::testing::Test {
protected:
    // Gives the new id, or an empty string after recording a failure when the creation is refused.
    std::string create(std::uint64_t length, std::string client = "10.0.0.1", std::string batch = "",
                       UploadTime at = T0) {
        const auto made = registry.create(upload_of(length, std::move(client), std::move(batch)), PLENTY, at);
        EXPECT_TRUE(made) << (made ? "" : made.error().message);
        return made ? made->id : "";
    }
    // Gives the HTTP status of the refusal, or 0 when the upload was let in. In that case the
    // upload stays in the registry, holding a slot and a claim on the disk for the rest of the
    // test.
    unsigned refusal_of_create(std::uint64_t length, std::string client, std::uint64_t free_bytes = PLENTY) {
        const auto made = registry.create(upload_of(length, std::move(client)), free_bytes, T0);
        return made ? 0 : made.error().status;
    }
    // Writes `bytes` more in one request.
    WriteEnd write(const std::string& id, std::uint64_t from, std::uint64_t bytes, UploadTime at = T0) {
        // The whole cycle of a request: take the grant, report progress, give the grant back.
        // advance takes the new offset and not the number of bytes, so writing 40 bytes from 60
        // reports 100.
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
    // 32 hex digits of 4 bits each make the 128 bits. With that many, a repeat among a thousand
    // ids means a broken source and not bad luck.
    for (int i = 0; i < 1000; ++i) {
        const std::string id = random_upload_id();
        ASSERT_EQ(id.size(), 32u);
        ASSERT_TRUE(is_upload_id(id)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
    // Two of these have 31 and 33 characters. The others have exactly 32, so they are refused for
    // their characters alone: capitals, a path climbing out, and a g.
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
    // The refused offset has to come first, because the accepted one leaves the upload held by a
    // writer.
    const Step before_writing[] = {{"ahead of the upload", 10, 409}, {"at its offset", 0, 0}};
    std::uint64_t writer = 0;
    for (const auto& step : before_writing) {
        const auto started = registry.begin_write(id, step.offset, T0);
        EXPECT_EQ(started ? 0u : started.error().status, step.refused) << step.what;
        if (started) writer = started->writer;
    }
    // The offset is right and 14 seconds are one short of the stall time, so this is refused only
    // because the first grant still holds.
    EXPECT_EQ(registry.begin_write(id, 0, T0 + seconds(14)).error().status, 409u) << "a second writer";
    EXPECT_FALSE(registry.advance(id, writer + 1, 40, T0)) << "a grant never given";
    EXPECT_TRUE(registry.advance(id, writer, 40, T0));
    EXPECT_EQ(registry.find(id, T0)->offset, 40u) << "seen while still writing";
    EXPECT_EQ(registry.end_write(id, writer, T0).kind, WriteEnd::Kind::open);
    // A refused attempt takes no grant, which is why the request at offset 40 right after it is
    // let in.
    EXPECT_EQ(registry.begin_write(id, 0, T0).error().status, 409u) << "behind the upload";
    EXPECT_TRUE(registry.begin_write(id, 40, T0));
    EXPECT_EQ(registry.begin_write("id99", 0, T0).error().status, 404u);
}

TEST_F(Registry, HandsEveryWriterTheOneStagingFileKeptOpenAndItsGrant) {
    const std::string id = create(100);
    // An empty handle is enough, since the test looks only at who shares the file and which grant
    // it carries.
    registry.keep_file(id, platform::UniqueFile());
    const auto first = registry.begin_write(id, 0, T0);
    ASSERT_TRUE(first && first->file);
    // The shared file carries the number of the current grant, 0 when nobody may write. A writer
    // holding another number can tell from it that its turn is over.
    EXPECT_EQ(first->file->writer.load(), first->writer);
    ASSERT_TRUE(registry.advance(id, first->writer, 30, T0));
    registry.end_write(id, first->writer, T0);
    EXPECT_EQ(first->file->writer.load(), 0u) << "nobody writes between requests";
    EXPECT_FALSE(registry.find(id, T0)->file) << "the file goes to writers only";

    const auto second = registry.begin_write(id, 30, T0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->file, first->file) << "the same file for the next request, not opened again";
    // The second writer reported nothing since T0, so exactly at the stall time its grant passes
    // to the third without end_write having been called.
    const auto third = registry.begin_write(id, 30, T0 + STALLED_WRITER);
    ASSERT_TRUE(third);
    EXPECT_EQ(first->file->writer.load(), third->writer) << "a stalled writer's grant ends at once";
    ASSERT_TRUE(registry.advance(id, third->writer, 100, T0 + STALLED_WRITER));
    ASSERT_EQ(registry.end_write(id, third->writer, T0 + STALLED_WRITER).kind, WriteEnd::Kind::complete);
    // The three left are first, second and third in this test; a fourth would mean the registry
    // still kept the file open.
    EXPECT_EQ(first->file.use_count(), 3) << "the registry lets go once the upload is complete";

    const std::string removed = create(10, "10.0.0.2");
    registry.keep_file(removed, platform::UniqueFile());
    const auto writing = registry.begin_write(removed, 0, T0);
    ASSERT_TRUE(writing && writing->file);
    ASSERT_TRUE(registry.terminate(removed, T0));
    EXPECT_EQ(writing->file->writer.load(), 0u) << "a removed upload's writer stops at its next step";
    // Only the writer's own reference remains, so the file is released when that writer lets go of
    // it.
    EXPECT_EQ(writing->file.use_count(), 1);
}

TEST_F(Registry, ACompleteUploadIsPlacedOnceThenAnswersAsFinished) {
    const std::string id = create(100);
    EXPECT_EQ(write(id, 0, 60).kind, WriteEnd::Kind::open);
    // The state that comes with completion carries the metadata, so the caller can place the
    // upload without looking it up again.
    const WriteEnd end = write(id, 60, 40);
    ASSERT_EQ(end.kind, WriteEnd::Kind::complete);
    EXPECT_EQ(end.state.metadata.filename, "a.txt");
    // Between completion and finish the bytes are on their way into the share. A new writer or a
    // removal in that time would interfere with the move, so both get 409.
    EXPECT_EQ(registry.begin_write(id, 100, T0).error().status, 409u) << "while being placed";
    EXPECT_EQ(registry.terminate(id, T0).error().status, 409u);
    registry.finish(id, T0);

    const auto found = registry.find(id, T0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->phase, UploadPhase::finished);
    EXPECT_EQ(found->offset, 100u);
    // Asking at the full length is let in with the phase finished, so a repeated last request gets
    // an answer and not an error. Another offset, such as 60, is still a conflict.
    const auto again = registry.begin_write(id, 100, T0);  // the client missed the last reply
    ASSERT_TRUE(again);
    EXPECT_EQ(again->phase, UploadPhase::finished);
    EXPECT_EQ(registry.begin_write(id, 60, T0).error().status, 409u);
    EXPECT_EQ(registry.terminate(id, T0).error().status, 409u);
}

TEST_F(Registry, AnEmptyUploadIsCompleteAtOnce) {
    const std::string id = create(0);
    // Creation alone does not complete an upload of length 0. It goes through the same grant and
    // release as others, just without an advance, because offset and length are equal from the
    // start.
    const auto started = registry.begin_write(id, 0, T0);
    ASSERT_TRUE(started);
    EXPECT_EQ(registry.end_write(id, started->writer, T0).kind, WriteEnd::Kind::complete);
}

TEST_F(Registry, AStalledWriterGivesWayToTheNextRequest) {
    const std::string id = create(100);
    const auto first = registry.begin_write(id, 0, T0);
    ASSERT_TRUE(first);
    // Received bytes restart the stall clock: it runs from second 5, so at 19 only 14 seconds have
    // passed and at 20 the full 15.
    ASSERT_TRUE(registry.advance(id, first->writer, 30, T0 + seconds(5)));
    EXPECT_EQ(registry.begin_write(id, 30, T0 + seconds(19)).error().status, 409u) << "still receiving";
    EXPECT_EQ(registry.begin_write(id, 0, T0 + seconds(20)).error().status, 409u) << "wrong offset all the same";
    const auto second = registry.begin_write(id, 30, T0 + seconds(20));
    ASSERT_TRUE(second) << "nothing received for 15 s";
    EXPECT_NE(second->writer, first->writer);

    EXPECT_FALSE(registry.advance(id, first->writer, 60, T0 + seconds(21))) << "the stalled one wakes up";
    // Superseded tells the old writer that someone else has the upload now. Its late calls must
    // change neither the offset nor the new grant, as the second writer's success below shows.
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
    // With the upload removed, the writer learns it from both calls: advance fails, and end_write
    // says gone, not superseded, because there is no upload left to hand over.
    EXPECT_FALSE(registry.advance(id, started->writer, 10, T0));
    EXPECT_EQ(registry.end_write(id, started->writer, T0).kind, WriteEnd::Kind::gone);
    EXPECT_EQ(registry.find(id, T0).error().status, 404u);
    EXPECT_EQ(registry.terminate(id, T0).error().status, 404u);
}

TEST_F(Registry, OnlyReceivedBytesPostponeExpiry) {
    // Four different clients, so the cap of three per client stays out of the way.
    const std::string idle = create(100, "10.0.0.1");
    const std::string moving = create(100, "10.0.0.2");
    const std::string stalled_writer = create(100, "10.0.0.3");
    const std::string renewed = create(100, "10.0.0.4");
    EXPECT_EQ(registry.find(idle, T0)->expires, T0 + seconds(120)) << "never fed: minutes, not the whole expiry";
    // From the first byte on, the long expiry applies, counted from the last received byte: 60
    // seconds plus one hour.
    write(moving, 0, 10, T0 + seconds(60));
    EXPECT_EQ(registry.find(moving, T0)->expires, T0 + seconds(60) + hours(1));
    // This grant is never used to report bytes. Holding it does not keep the upload alive, so it
    // expires at 120 seconds with the idle ones.
    const auto stalled = registry.begin_write(stalled_writer, 0, T0);
    ASSERT_TRUE(stalled);
    // Requests that bring no byte renew nothing.
    for (int i = 1; i <= 3; ++i) {
        // Requests at 30, 60 and 90 seconds, with the expiry still 120 seconds after creation. If
        // they renewed it, a client could hold a slot without sending anything.
        const UploadTime at = T0 + seconds(30 * i);
        const auto empty = registry.begin_write(renewed, 0, at);
        ASSERT_TRUE(empty);
        registry.end_write(renewed, empty->writer, at);
    }
    EXPECT_EQ(registry.find(renewed, T0 + seconds(100))->expires, T0 + seconds(120));

    // The limit is inclusive: at 119 seconds nothing is dropped, at 120 the upload is gone.
    EXPECT_TRUE(registry.expire(T0 + seconds(119)).empty());
    // Past its expiry an upload is gone for every request, before any sweep.
    EXPECT_EQ(registry.find(idle, T0 + seconds(120)).error().status, 404u);
    EXPECT_EQ(registry.begin_write(idle, 0, T0 + seconds(120)).error().status, 404u);
    EXPECT_EQ(registry.terminate(idle, T0 + seconds(120)).error().status, 404u);
    // The lookups above answered 404 but did not remove the upload, so the sweep still reports its
    // id. Compared as a set, because the order of the ids is not promised.
    const auto dropped = registry.expire(T0 + seconds(120));
    EXPECT_EQ(std::set<std::string>(dropped.begin(), dropped.end()),
              (std::set<std::string>{idle, stalled_writer, renewed}));
    EXPECT_FALSE(registry.advance(stalled_writer, stalled->writer, 5, T0 + seconds(120)));
    EXPECT_TRUE(registry.find(moving, T0 + seconds(120)));
    EXPECT_TRUE(registry.expire(T0 + seconds(60) + hours(1) - seconds(1)).empty());
    EXPECT_EQ(registry.expire(T0 + seconds(60) + hours(1)), std::vector<std::string>{moving});
}

TEST_F(Registry, UploadsBeingPlacedNeverExpireAndFinishedOnesAreForgottenWithoutBytes) {
    const std::string placing = create(10);
    ASSERT_EQ(write(placing, 0, 10).kind, WriteEnd::Kind::complete);
    // Five hours are far past both expiry times, yet an upload being placed stays, as its file is
    // in use by the move.
    EXPECT_TRUE(registry.expire(T0 + hours(5)).empty());
    // finish restarts the clock, so the record lasts one hour from here and is forgotten at hour
    // 6. expire returns an empty list then, although a record went: the ids it returns are uploads
    // that still have bytes in staging.
    registry.finish(placing, T0 + hours(5));
    EXPECT_TRUE(registry.find(placing, T0 + hours(5)));
    EXPECT_TRUE(registry.expire(T0 + hours(6)).empty()) << "its bytes are in the share now";
    EXPECT_EQ(registry.find(placing, T0 + hours(6)).error().status, 404u);
}

TEST_F(Registry, OpenUploadsThatReceivedBytesAreCappedPerClientAndInAll) {
    // One byte of two leaves the upload open but fed. A never-fed one would give way to a new
    // creation, and the caps would not refuse anything.
    const auto fed = [&](const std::string& client) {
        const std::string id = create(2, client);
        write(id, 0, 1);
        return id;
    };
    const std::string first = fed("10.0.0.1");
    fed("10.0.0.1");
    fed("10.0.0.1");
    // The client has its three. The others add one each, which makes the five in all for the next
    // check.
    EXPECT_EQ(refusal_of_create(1, "10.0.0.1"), 429u);
    const std::string second = fed("10.0.0.2");
    fed("10.0.0.3");
    EXPECT_EQ(refusal_of_create(1, "10.0.0.4"), 503u) << "five open in all";
    EXPECT_EQ(refusal_of_create(1, "10.0.0.1"), 429u) << "its own cap is told first";

    ASSERT_TRUE(registry.terminate(first, T0));
    // This creation is let in and takes the freed slot, so five are open again until the second
    // upload finishes.
    EXPECT_EQ(refusal_of_create(1, "10.0.0.4"), 0u) << "a terminated upload frees its slot";
    ASSERT_EQ(write(second, 1, 1).kind, WriteEnd::Kind::complete);
    registry.finish(second, T0);
    // Two of three for this client and four of five in all, so both caps have one slot left.
    EXPECT_EQ(refusal_of_create(2, "10.0.0.1"), 0u) << "a finished upload holds none";
}

TEST_F(Registry, TheOldestNeverFedUploadsGiveWayBeforeACreationIsRefused) {
    // Five never-fed uploads fill the cap; one of them is being written.
    const std::string writing = create(10, "10.0.0.9", "", T0);
    // The oldest upload of all, but its open grant protects it from giving way even though it has
    // received nothing.
    ASSERT_TRUE(registry.begin_write(writing, 0, T0));
    std::vector<std::string> idle;
    for (int i = 1; i <= 4; ++i) idle.push_back(create(10, "10.0.0." + std::to_string(i), "", T0 + seconds(i)));
    // The registry is at its total of five, so this creation has to push one out: of the idle ones
    // made at seconds 1 to 4, the first.
    const auto honest = registry.create(upload_of(10, "10.0.0.5"), PLENTY, T0 + seconds(10));
    ASSERT_TRUE(honest);
    // dropped() hands over the ids that gave way and empties the list, so each is reported once.
    // Checks further down rely on it having been read here.
    EXPECT_EQ(registry.dropped(), std::vector<std::string>{idle[0]}) << "the oldest idle one, not the one written";
    EXPECT_EQ(registry.find(idle[0], T0 + seconds(10)).error().status, 404u);
    EXPECT_TRUE(registry.dropped().empty()) << "told once";
    // Past its own cap (and below the total) a client's own idle uploads
    // give way, nobody else's.
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(registry.terminate(idle[i], T0 + seconds(10)));
    // writing, honest, own1, own2 and other: at the total, and 10.0.0.5 at its own cap.
    const std::string own1 = create(10, "10.0.0.5", "", T0 + seconds(11));
    const std::string own2 = create(10, "10.0.0.5", "", T0 + seconds(12));
    const std::string other = create(10, "10.0.0.6", "", T0 + seconds(5));
    const auto own3 = registry.create(upload_of(10, "10.0.0.5"), PLENTY, T0 + seconds(13));
    ASSERT_TRUE(own3);
    EXPECT_EQ(registry.dropped(), std::vector<std::string>{honest->id}) << "not the older one of 10.0.0.6";
    // With every upload fed or being written, nothing gives way.
    for (const auto& id : {own1, own2, own3->id, other}) write(id, 0, 1, T0 + seconds(14));
    // Four fed uploads and one held by a writer fill the total, so even a client with none of its
    // own is refused.
    EXPECT_EQ(refusal_of_create(10, "10.0.0.7"), 503u);
    EXPECT_TRUE(registry.dropped().empty());
}

TEST_F(Registry, AnIpv6PrefixIsOneClient) {
    // Each is fed one byte of two, so none can give way. The addresses differ only in their last
    // 64 bits and count as one client.
    for (const char* address : {"fd00::1", "fd00::2", "fd00::3:4"}) write(create(2, address), 0, 1);
    EXPECT_EQ(registry.create(upload_of(1, "fd00::5"), PLENTY, T0).error().status, 429u) << "a fourth from the /64";
    EXPECT_TRUE(registry.dropped().empty());
    // The fourth group differs, which makes it another /64 and so another client with its own cap.
    EXPECT_EQ(refusal_of_create(1, "fd00:0:0:1::1"), 0u);
}

TEST_F(Registry, OpenUploadsClaimOnlyAWindowBeyondWhatTheyReceived) {
    // 10000 free, 100 reserved: 9900 for uploads; each claims up to 1000 ahead.
    EXPECT_EQ(registry.room(10000), 9900u);
    // The full length is held against the 9900 here, although an accepted upload claims only its
    // window. The refused upload claims nothing, as the next sum shows.
    EXPECT_EQ(refusal_of_create(9901, "a", 10000), 413u) << "more than the disk can ever hold";
    const std::string big = create(9000, "a");
    EXPECT_EQ(registry.room(10000), 8900u) << "a declared length claims one window, not all of it";
    const std::string small = create(600, "b");
    EXPECT_EQ(registry.room(10000), 8300u) << "a short one claims what it lacks";
    // The big upload now lacks 500 and the small one 600, so 1500 - 100 - 1100 leaves 300.
    write(big, 0, 8500);
    // 8500 of its bytes are on the disk now (free 1500), 500 still claimed.
    EXPECT_EQ(registry.room(1500), 300u);
    // Less than the reserve is free, so the result stops at 0; an unsigned subtraction would wrap
    // round to a huge number.
    EXPECT_EQ(registry.room(50), 0u);
}

TEST_F(Registry, NeverFedUploadsGiveWayWhenTheSpaceIsShort) {
    const std::string fed = create(900, "a");
    write(fed, 0, 1);
    const std::string idle = create(900, "b");
    // The fed upload lacks 899 and the idle one 900: 2000 - 100 - 899 - 900 = 101.
    EXPECT_EQ(registry.room(2000), 101u);
    // 800 bytes do not fit in 101, but without the idle upload there are 1001.
    const auto honest = registry.create(upload_of(800, "c"), 2000, T0 + seconds(1));
    ASSERT_TRUE(honest);
    EXPECT_EQ(registry.dropped(), std::vector<std::string>{idle});
    const std::string waiting = create(10, "e", "", T0 + seconds(2));
    // 5000 is more than the 1900 there would be with no uploads at all, so dropping the waiting
    // one would cost its client the upload for nothing.
    EXPECT_EQ(refusal_of_create(5000, "d", 2000), 413u) << "none gives way for what would not fit anyway";
    EXPECT_TRUE(registry.dropped().empty());
    write(honest->id, 0, 1, T0 + seconds(1));
    write(waiting, 0, 1, T0 + seconds(2));
    // Now 899, 799 and 9 bytes are still claimed, which leaves 193. With no never-fed upload left
    // to drop, 800 bytes are refused.
    EXPECT_EQ(refusal_of_create(800, "d", 2000), 413u) << "only never-fed ones give way";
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
    // The rows run in order on one registry: the second finds the batch that the first one made. A
    // batch belongs to its client, so the same id from another address starts a new one. Stamps
    // count whole seconds, so the different offsets give different stamps.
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
        // Each upload is completed and finished before the next is made, so no open upload ever
        // links two files of the batch; the registry has to remember the batch by itself.
        EXPECT_EQ(write(made->id, 0, 1, at).kind, WriteEnd::Kind::complete);
        registry.finish(made->id, at);
        return made->stamp;
    };
    const std::string stamp = upload(T0);
    EXPECT_EQ(upload(T0 + seconds(30)), stamp) << "the previous file of the batch is done already";
    // This sweep falls 29 seconds after T0 plus one hour, so the stamp survives only because the
    // second upload renewed the batch.
    registry.expire(T0 + seconds(30) + hours(1) - seconds(1));
    EXPECT_EQ(upload(T0 + seconds(30) + hours(1) - seconds(1)), stamp);
    // Three hours, because the upload just above renewed the batch as well; one hour more would
    // not be clearly past it.
    const UploadTime later = T0 + seconds(30) + hours(3);
    registry.expire(later);
    EXPECT_EQ(upload(later), upload_time_stamp_at(later)) << "forgotten once idle for the expiry time";
}

TEST(RegistryIds, NoIdRefusesTheUpload) {
    // A source that has no id to give. Space and slots are free, so the 503 comes from the missing
    // id alone.
    UploadRegistry registry(small_limits(), [] { return std::string(); });
    const auto made = registry.create(upload_of(1), PLENTY, T0);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().status, 503u);
}

}  // namespace
}  // namespace razorezi
