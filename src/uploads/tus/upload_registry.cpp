/*
 * Keeps the state of each resumable upload in one map under one mutex, and moves it from open to
 * writing to placing to finished. create makes room and adds an entry; begin_write hands out a
 * numbered grant, which advance and end_write must show to have any effect. Once end_write reports
 * an upload complete, the caller moves the file and then calls finish or abandon. Private helpers
 * expect the mutex to be held already. Ids of uploads pushed out by create gather in dropped_
 * until dropped or expire hands them over.
 */
#include "uploads/tus/upload_registry.hpp"

#include <algorithm>

#include "net/limit_key.hpp"
#include "text/human_size.hpp"

namespace razorezi {

namespace {

UploadRefusal not_found() { return {404, "Upload not found"}; }

}  // namespace

UploadRegistry::UploadRegistry(UploadLimits limits, IdSource ids)
    : limits_(limits), ids_(std::move(ids)), batches_(limits.expiry) {}

// The file is left null here; only begin_write adds it, for the request it lets in.
UploadState UploadRegistry::state_of(const std::string& id, const Entry& entry) const {
    return UploadState{id,          entry.length, entry.offset, entry.phase,  expires_at(entry),
                       entry.metadata, entry.stamp, entry.writer, nullptr};
}

// The one rule of expiry: the time since the last received byte (since the
// creation for one that never received any, since placing for a finished one).
UploadTime UploadRegistry::expires_at(const Entry& entry) const {
    // With the default limits, an upload created at 12:00 lapses at 12:02 if nothing comes; bytes
    // recorded at 12:01 move that to 12:01 the next day. The min keeps a never-fed upload from
    // outliving a shorter general expiry.
    return entry.progressed + (entry.never_fed() ? std::min(limits_.never_fed_expiry, limits_.expiry) : limits_.expiry);
}

// One being placed is in the share's hands, not waiting on a client.
bool UploadRegistry::expired(const Entry& entry, UploadTime now) const {
    return entry.phase != UploadPhase::placing && now >= expires_at(entry);
}

// Hides an expired entry without erasing it; until it is erased it still counts towards the caps
// and the claimed space.
UploadRegistry::Entries::iterator UploadRegistry::live(const std::string& id, UploadTime now) {
    const auto found = entries_.find(id);
    return found == entries_.end() || expired(found->second, now) ? entries_.end() : found;
}

UploadRegistry::Entries::const_iterator UploadRegistry::live(const std::string& id, UploadTime now) const {
    const auto found = entries_.find(id);
    return found == entries_.end() || expired(found->second, now) ? entries_.end() : found;
}

// The upload, while `writer` is the grant that lets a request write it.
UploadRegistry::Entries::iterator UploadRegistry::written_by(const std::string& id, std::uint64_t writer) {
    const auto found = entries_.find(id);
    // A takeover raises the writer number, so once grant 2 is given, a request still holding grant
    // 1 finds nothing here.
    if (found == entries_.end() || found->second.phase != UploadPhase::writing || found->second.writer != writer)
        return entries_.end();
    return found;
}

std::optional<UploadRefusal> UploadRegistry::cap_refusal(const std::string& client) const {
    std::size_t total = 0;
    std::size_t of_client = 0;
    for (const auto& [id, entry] : entries_) {
        // Finished uploads are only remembered, so they take no slot; one being placed still does.
        if (!entry.holds_bytes()) continue;
        ++total;
        if (entry.client == client) ++of_client;
    }
    // A client at its own cap is told so first: its uploads, not others', make room for it.
    if (of_client >= limits_.per_client)
        return UploadRefusal{429, "Too many uploads in progress from this address (" + std::to_string(of_client) +
                                      "): finish or cancel some first"};
    if (total >= limits_.total)
        return UploadRefusal{503, "Too many uploads in progress (" + std::to_string(total) + "), try again later"};
    return std::nullopt;
}

// An open upload claims what it has yet to receive, up to the claim window:
// what it has received is on the disk already, and the rest is claimed as
// it comes.
std::uint64_t UploadRegistry::room_locked(std::uint64_t free_bytes) const {
    // With 1024 MiB free, the default limits, and two uploads lacking 10 and 500 MiB, the claims
    // are 256 + 10 + 64, leaving 694 MiB. Comparing before subtracting keeps the unsigned result
    // from wrapping.
    std::uint64_t claimed = limits_.disk_reserve;
    for (const auto& [id, entry] : entries_) claimed += claim_of(entry);
    return free_bytes > claimed ? free_bytes - claimed : 0;
}

std::uint64_t UploadRegistry::room(std::uint64_t free_bytes) const {
    const std::lock_guard lock(mutex_);
    return room_locked(free_bytes);
}

std::uint64_t UploadRegistry::claim_of(const Entry& entry) const {
    return entry.holds_bytes() ? std::min(entry.length - entry.offset, limits_.claim_window) : 0;
}

bool UploadRegistry::may_give_way(const Entry& entry, const std::string& client_only) const {
    // never_fed also holds for a writer that has received nothing yet, so the phase is tested too:
    // a request already let in keeps its upload. An empty client_only matches every client.
    return entry.never_fed() && entry.phase == UploadPhase::open && (client_only.empty() || entry.client == client_only);
}

// Whether the length would fit once every upload that may give way has.
bool UploadRegistry::fits_after_giving_way(std::uint64_t length, std::uint64_t free_bytes) const {
    std::uint64_t yielded = 0;
    for (const auto& [id, entry] : entries_) {
        if (may_give_way(entry, {})) yielded += claim_of(entry);
    }
    return length <= room_locked(free_bytes) + yielded;
}

std::optional<UploadRefusal> UploadRegistry::space_refusal(std::uint64_t length, std::uint64_t free_bytes) const {
    const std::uint64_t room = room_locked(free_bytes);
    // The whole length is measured here, although once created the upload claims no more than the
    // window.
    if (length <= room) return std::nullopt;
    return UploadRefusal{413, "Not enough free space: the upload needs " + human_size(length) +
                                  ", the share's disk has room for " + human_size(room)};
}

// The oldest upload that never received a byte and is not being written
// (of `client_only` when that is given) is dropped; false when there is none.
bool UploadRegistry::give_way(const std::string& client_only, UploadTime now) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const Entry& entry = it->second;
        if (!may_give_way(entry, client_only)) continue;
        if (oldest == entries_.end() || entry.progressed < oldest->second.progressed) oldest = it;
    }
    if (oldest == entries_.end()) return false;
    // The id is copied out first, because forget erases the entry that owns it.
    dropped_.push_back(oldest->first);
    forget(oldest, now);
    return true;
}

std::string UploadRegistry::fresh_id() const {
    for (;;) {
        std::string id = ids_();
        // Finished uploads keep their ids as well, so a new id can't answer for an old file. An
        // empty id ends the loop and is left to create to refuse.
        if (id.empty() || !entries_.contains(id)) return id;
    }
}

UploadResult<UploadState> UploadRegistry::create(const NewUpload& upload, std::uint64_t free_bytes, UploadTime now) {
    const std::lock_guard lock(mutex_);
    const std::string client = limit_key(upload.client);
    // Each round drops one upload and checks both limits again, so the loop ends when the new one
    // fits or nothing is left to give way. A client at its cap of 32 with one idle upload loses
    // that one and gets in.
    for (;;) {
        auto refused = cap_refusal(client);
        if (!refused) refused = space_refusal(upload.length, free_bytes);
        if (!refused) break;
        // Nothing gives way for a length that would not fit all the same.
        if (refused->status == 413 && !fits_after_giving_way(upload.length, free_bytes)) return std::move(*refused);
        // Past the client's own cap only its own idle uploads give way.
        if (!give_way(refused->status == 429 ? client : std::string(), now)) return std::move(*refused);
    }
    std::string id = fresh_id();
    if (id.empty()) return UploadRefusal{503, "No upload id could be drawn"};
    Entry entry;
    entry.length = upload.length;
    entry.progressed = now;
    entry.writer_active = now;
    entry.client = client;
    entry.metadata = upload.metadata;
    // Opened only after the last refusal, so that each open is matched by one close, in finish or
    // in forget.
    entry.stamp = batches_.open(client, upload.metadata.batch, now);
    const auto made = entries_.emplace(std::move(id), std::move(entry)).first;
    return state_of(made->first, made->second);
}

void UploadRegistry::keep_file(const std::string& id, platform::UniqueFile file) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    // The upload may have been dropped between create and this call; its file is then not kept.
    if (found != entries_.end() && found->second.holds_bytes())
        found->second.file = std::make_shared<StagedFile>(std::move(file));
}

void UploadRegistry::let_go_of_files() {
    const std::lock_guard lock(mutex_);
    // This gives up the registry's share only: a writer that got the file from begin_write holds
    // it until it lets go too.
    for (auto& [id, entry] : entries_) entry.file.reset();
}

std::vector<std::string> UploadRegistry::dropped() {
    const std::lock_guard lock(mutex_);
    return std::exchange(dropped_, {});
}

UploadResult<UploadState> UploadRegistry::find(const std::string& id, UploadTime now) const {
    const std::lock_guard lock(mutex_);
    const auto found = live(id, now);
    if (found == entries_.end()) return not_found();
    return state_of(found->first, found->second);
}

UploadResult<UploadState> UploadRegistry::begin_write(const std::string& id, std::uint64_t offset, UploadTime now) {
    const std::lock_guard lock(mutex_);
    const auto found = live(id, now);
    if (found == entries_.end()) return not_found();
    Entry& entry = found->second;
    // With the default 15 seconds, a writer last active at 12:00:00 keeps its upload at 12:00:14
    // and loses it at 12:00:15.
    const bool stalled = entry.phase == UploadPhase::writing && now - entry.writer_active >= limits_.stalled_writer;
    if ((entry.phase == UploadPhase::writing && !stalled) || entry.phase == UploadPhase::placing)
        return UploadRefusal{409, "The upload is being written by another request"};
    // Tested before the finished case, so a finished upload is given back only to a request at its
    // full length.
    if (offset != entry.offset)
        return UploadRefusal{409, "Upload-Offset " + std::to_string(offset) + " does not match the upload's offset " +
                                      std::to_string(entry.offset)};
    if (entry.phase == UploadPhase::finished) return state_of(found->first, entry);
    entry.phase = UploadPhase::writing;
    entry.writer_active = now;
    // The new number ends any earlier grant, and the copy in the shared file shows the change to a
    // stalled writer still holding it.
    ++entry.writer;
    if (entry.file) entry.file->writer = entry.writer;
    UploadState state = state_of(found->first, entry);
    state.file = entry.file;
    return state;
}

bool UploadRegistry::advance(const std::string& id, std::uint64_t writer, std::uint64_t offset, UploadTime now) {
    const std::lock_guard lock(mutex_);
    const auto found = written_by(id, writer);
    if (found == entries_.end()) return false;
    // Taken as given: an offset beyond the length would wrap the subtraction in claim_of and never
    // compare equal in end_write.
    found->second.offset = offset;
    found->second.progressed = now;
    found->second.writer_active = now;
    return true;
}

WriteEnd UploadRegistry::end_write(const std::string& id, std::uint64_t writer, UploadTime) {
    const std::lock_guard lock(mutex_);
    const auto found = written_by(id, writer);
    if (found == entries_.end()) {
        // The grant is lost: either the entry is gone, or a later request took over, whatever
        // phase it has reached since.
        const auto other = entries_.find(id);
        if (other == entries_.end()) return {};
        return {WriteEnd::Kind::superseded, state_of(other->first, other->second)};
    }
    Entry& entry = found->second;
    end_grant(entry);
    // An upload of length 0 is complete at its first end_write, without any advance.
    const bool complete = entry.offset == entry.length;
    // Expiry, terminate and begin_write all leave a placing upload alone, so the caller must
    // follow with finish or abandon, or its slot stays taken.
    entry.phase = complete ? UploadPhase::placing : UploadPhase::open;
    if (complete) entry.file.reset();  // closed once its last writer lets go, before it moves
    return {complete ? WriteEnd::Kind::complete : WriteEnd::Kind::open, state_of(id, entry)};
}

void UploadRegistry::finish(const std::string& id, UploadTime now) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.phase != UploadPhase::placing) return;
    Entry& entry = found->second;
    // Must come before the metadata is cleared, as it needs the batch id. Length and offset stay,
    // so find still reports a complete upload.
    batches_.close(entry.client, entry.metadata.batch, now);
    entry.phase = UploadPhase::finished;
    entry.progressed = now;
    entry.metadata = {};
    forget_oldest_finished();
}

void UploadRegistry::abandon(const std::string& id, UploadTime now) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    // The id does not go into dropped_, so what remains of its bytes is the caller's to deal with.
    if (found != entries_.end() && found->second.phase == UploadPhase::placing) forget(found, now);
}

UploadResult<UploadState> UploadRegistry::terminate(const std::string& id, UploadTime now) {
    const std::lock_guard lock(mutex_);
    const auto found = live(id, now);
    if (found == entries_.end()) return not_found();
    if (found->second.phase == UploadPhase::placing || found->second.phase == UploadPhase::finished)
        return UploadRefusal{409, "The upload is complete: its file is in the share"};
    // Copied before forget erases the entry. A running writer learns of the removal when advance
    // returns false.
    UploadState state = state_of(found->first, found->second);
    forget(found, now);
    return state;
}

std::vector<std::string> UploadRegistry::expire(UploadTime now) {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> dropped = std::exchange(dropped_, {});
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!expired(it->second, now)) {
            ++it;
            continue;
        }
        // A finished upload has no staged bytes left, so its id is not reported.
        if (it->second.holds_bytes()) dropped.push_back(it->first);
        // The iterator steps on before the erase, which invalidates only the erased element's.
        forget(it++, now);
    }
    batches_.forget_idle(now);
    return dropped;
}

// No request may write the upload any more.
void UploadRegistry::end_grant(Entry& entry) {
    // Grants count from 1, so 0 matches none. The writer may share this file beyond the entry's
    // life, which is why forget calls this before erasing.
    if (entry.file) entry.file->writer = 0;
}

void UploadRegistry::forget(Entries::iterator entry, UploadTime now) {
    end_grant(entry->second);
    // A finished upload closed its batch in finish; closing again would count it twice.
    if (entry->second.holds_bytes()) batches_.close(entry->second.client, entry->second.metadata.batch, now);
    entries_.erase(entry);
}

void UploadRegistry::forget_oldest_finished() {
    std::size_t finished = 0;
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.holds_bytes()) continue;
        ++finished;
        if (oldest == entries_.end() || it->second.progressed < oldest->second.progressed) oldest = it;
    }
    // finish adds one at a time, so removing one is enough: at 1,025 the one placed longest ago
    // goes, and find then answers 404 for it.
    if (finished > FINISHED_UPLOADS_KEPT) entries_.erase(oldest);
}

}  // namespace razorezi
