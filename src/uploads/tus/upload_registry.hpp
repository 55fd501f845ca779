#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "uploads/tus/batch_stamps.hpp"
#include "uploads/tus/staged_file.hpp"
#include "uploads/tus/upload_clock.hpp"
#include "uploads/tus/upload_metadata.hpp"
#include "text/result.hpp"

namespace razorezi {

// An upload that has received no byte for this long is removed. A phone
// left asleep overnight can still resume the next morning; the disk such
// uploads hold meanwhile is bounded by the budgets below. Only received
// bytes count: a request that brings none renews nothing.
inline constexpr std::chrono::hours UPLOAD_EXPIRY{24};
// An upload that has received no byte at all since its creation is removed
// after this: the page sends its first bytes right after creating, so one
// that sends none is a client gone, or one holding a slot for nothing.
inline constexpr std::chrono::minutes NEVER_FED_EXPIRY{2};
// The free space an open upload holds beyond the bytes it has received:
// one request's worth of the page (it sends 64 MiB per PATCH), so that the
// next request of every open upload always finds room, while a declared
// length costs nothing until its bytes come. An upload whose bytes outrun
// the disk meanwhile fails at its write (500; what was written stays), as
// any file copy would.
inline constexpr std::uint64_t CLAIM_WINDOW = 64ull * 1024 * 1024;
// Open uploads of one client address. The page sends a few files at a time
// and may leave a few more open across a reload or a lost connection; this
// never stops one phone, while one address cannot take every slot.
inline constexpr std::size_t OPEN_UPLOADS_PER_CLIENT = 32;
// Open uploads in all: eight clients at their cap. Each costs an entry
// here, and while written one descriptor and one body buffer.
inline constexpr std::size_t OPEN_UPLOADS_TOTAL = 256;
// Free space on the share's volume that uploads never claim, so that they
// cannot fill it to the last byte, where the system and every other
// program writing there would fail.
inline constexpr std::uint64_t DISK_RESERVE = 256ull * 1024 * 1024;
// A request writing an upload that has received nothing for this long
// gives way to a new request for the same upload: a client sends that only
// after giving up on the first (its connection stalled somewhere on the
// way, which the server may never learn), while a writer that is still
// receiving keeps its upload and the other request gets 409.
inline constexpr std::chrono::seconds STALLED_WRITER{15};
// Finished uploads remembered (until they expire) so that a client whose
// last reply was lost learns from HEAD that nothing is missing, rather than
// sending the file again. Each costs a small entry.
inline constexpr std::size_t FINISHED_UPLOADS_KEPT = 1024;

struct UploadLimits {
    UploadClock::duration expiry = UPLOAD_EXPIRY;
    UploadClock::duration never_fed_expiry = NEVER_FED_EXPIRY;
    std::uint64_t claim_window = CLAIM_WINDOW;
    std::size_t per_client = OPEN_UPLOADS_PER_CLIENT;
    std::size_t total = OPEN_UPLOADS_TOTAL;
    std::uint64_t disk_reserve = DISK_RESERVE;
    UploadClock::duration stalled_writer = STALLED_WRITER;
};

// Why a request about an upload is turned down: the reply's status and
// the message for its {"error": ...} body.
struct UploadRefusal {
    unsigned status = 0;
    std::string message;
};

// Either a value or why the request is turned down.
template <typename T>
using UploadResult = Result<T, UploadRefusal>;

// Where an upload stands.
enum class UploadPhase {
    open,      // waiting for its next bytes
    writing,   // one request is writing its bytes
    placing,   // complete, being moved to its name in the share
    finished,  // stored in the share; remembered for HEAD until it expires
};

// One upload as the registry saw it at one moment.
struct UploadState {
    std::string id;
    std::uint64_t length = 0;
    std::uint64_t offset = 0;
    UploadPhase phase = UploadPhase::open;
    UploadTime expires;
    UploadMetadata metadata;
    std::string stamp;        // the time stamp of its stored name
    std::uint64_t writer = 0;  // the grant of the request let in to write (begin_write)
    std::shared_ptr<StagedFile> file;  // its staging file, for the request let in to write it

    bool complete() const { return offset == length; }
};

struct NewUpload {
    std::uint64_t length = 0;
    std::string client;  // the client's address, without port (counted by its limit_key)
    UploadMetadata metadata;
};

// How one write ended.
struct WriteEnd {
    enum class Kind {
        open,        // more bytes to come
        complete,    // every byte is there: to be placed
        gone,        // removed meanwhile (terminated or expired)
        superseded,  // another request took the upload over
    } kind = Kind::gone;
    UploadState state;  // as it stands now
};

// The resumable uploads of one share: ids, lengths and offsets (kept here
// alone), who may write when, expiry, the caps on open uploads, the disk
// they may claim, and the time stamp each batch is stored under. It keeps
// each open upload's staging file open (keep_file) for its writers; the
// caller makes and removes the files, and is told which uploads to drop.
// An upload past its expiry is unknown to every call, whether or not the
// sweep (expire) has removed it yet. Thread-safe. Every call takes the
// time it happens at.
class UploadRegistry {
public:
    // A fresh unguessable id, or "" when none can be drawn.
    using IdSource = std::function<std::string()>;

    UploadRegistry(UploadLimits limits, IdSource ids);

    // A new open upload at offset 0. Refused when the open uploads are at
    // their cap (503) or the client's are (429), and when its length is
    // more than `free_bytes` less the reserve less what open uploads claim
    // (413); before refusing, the oldest uploads that never received a byte
    // and are not being written give way (their ids are then in dropped()).
    UploadResult<UploadState> create(const NewUpload& upload, std::uint64_t free_bytes, UploadTime now);
    // Keeps the upload's staging file open until it is complete or dropped.
    void keep_file(const std::string& id, platform::UniqueFile file);
    // Lets go of every staging file it keeps, as the staging folder is about
    // to be removed: Windows removes no file while a handle holds it.
    void let_go_of_files();
    // The ids of uploads that gave way since the last call, whose bytes are
    // to be dropped.
    std::vector<std::string> dropped();
    // What is known of an upload (404 when nothing).
    UploadResult<UploadState> find(const std::string& id, UploadTime now) const;
    // Lets one request write from `offset`, with a grant of its own
    // (UploadState::writer, also set in its StagedFile): refused when the
    // upload is unknown (404), is elsewhere (409), or is being written by a
    // request that received something in the last `stalled_writer` (409); a
    // stalled writer is superseded. A finished upload is given as it is,
    // for the caller to answer.
    UploadResult<UploadState> begin_write(const std::string& id, std::uint64_t offset, UploadTime now);
    // The bytes up to `offset` are written: the upload's progress. False
    // when the grant no longer holds (the upload was removed, or taken
    // over): the writer stops.
    bool advance(const std::string& id, std::uint64_t writer, std::uint64_t offset, UploadTime now);
    // The writing request is done; a complete upload moves on to placing.
    WriteEnd end_write(const std::string& id, std::uint64_t writer, UploadTime now);
    // A placed upload is finished; one that could not be placed is forgotten.
    void finish(const std::string& id, UploadTime now);
    void abandon(const std::string& id, UploadTime now);
    // Removes an open upload, or one being written (whose writer then
    // stops); 404 unknown, 409 once complete.
    UploadResult<UploadState> terminate(const std::string& id, UploadTime now);
    // Removes what has passed its expiry; gives the ids whose bytes are to
    // be dropped, those that gave way meanwhile included.
    std::vector<std::string> expire(UploadTime now);
    // The most a new upload may claim now (Tus-Max-Size).
    std::uint64_t room(std::uint64_t free_bytes) const;

    const UploadLimits& limits() const { return limits_; }

private:
    struct Entry {
        std::uint64_t length = 0;
        std::uint64_t offset = 0;
        UploadPhase phase = UploadPhase::open;
        UploadTime progressed;     // its creation, its last received byte, or its placing
        UploadTime writer_active;  // when its writer began or last received a byte
        std::string client;        // the limit_key of the client's address
        UploadMetadata metadata;
        std::string stamp;
        std::uint64_t writer = 0;  // the last grant given
        std::shared_ptr<StagedFile> file;

        bool holds_bytes() const { return phase != UploadPhase::finished; }
        bool never_fed() const { return offset == 0 && (phase == UploadPhase::open || phase == UploadPhase::writing); }
    };
    using Entries = std::map<std::string, Entry, std::less<>>;

    UploadState state_of(const std::string& id, const Entry& entry) const;
    Entries::iterator written_by(const std::string& id, std::uint64_t writer);
    UploadTime expires_at(const Entry& entry) const;
    bool expired(const Entry& entry, UploadTime now) const;
    Entries::iterator live(const std::string& id, UploadTime now);
    Entries::const_iterator live(const std::string& id, UploadTime now) const;
    std::optional<UploadRefusal> cap_refusal(const std::string& client) const;
    std::uint64_t claim_of(const Entry& entry) const;
    bool may_give_way(const Entry& entry, const std::string& client_only) const;
    bool fits_after_giving_way(std::uint64_t length, std::uint64_t free_bytes) const;
    std::optional<UploadRefusal> space_refusal(std::uint64_t length, std::uint64_t free_bytes) const;
    bool give_way(const std::string& client_only, UploadTime now);
    std::uint64_t room_locked(std::uint64_t free_bytes) const;
    std::string fresh_id() const;
    void forget(Entries::iterator entry, UploadTime now);
    void end_grant(Entry& entry);
    void forget_oldest_finished();

    const UploadLimits limits_;
    const IdSource ids_;
    mutable std::mutex mutex_;
    Entries entries_;
    std::vector<std::string> dropped_;  // gave way, bytes still to be dropped
    BatchStamps batches_;
};

}  // namespace razorezi
