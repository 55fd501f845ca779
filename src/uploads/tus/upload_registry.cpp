#include "uploads/tus/upload_registry.hpp"

#include "text/human_size.hpp"

namespace razorezi {

namespace {

UploadRefusal not_found() { return {404, "Upload not found"}; }

}  // namespace

UploadRegistry::UploadRegistry(UploadLimits limits, IdSource ids)
    : limits_(limits), ids_(std::move(ids)), batches_(limits.expiry) {}

UploadState UploadRegistry::state_of(const std::string& id, const Entry& entry) const {
    return UploadState{id,          entry.length, entry.offset, entry.phase, entry.touched + limits_.expiry,
                       entry.metadata, entry.stamp, entry.writer};
}

// The upload, while `writer` is the grant that lets a request write it.
UploadRegistry::Entries::iterator UploadRegistry::written_by(const std::string& id, std::uint64_t writer) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.phase != UploadPhase::writing || found->second.writer != writer)
        return entries_.end();
    return found;
}

std::optional<UploadRefusal> UploadRegistry::cap_refusal(const std::string& client) const {
    std::size_t total = 0;
    std::size_t of_client = 0;
    for (const auto& [id, entry] : entries_) {
        if (!entry.holds_bytes()) continue;
        ++total;
        if (entry.client == client) ++of_client;
    }
    if (total >= limits_.total)
        return UploadRefusal{503, "Too many uploads in progress (" + std::to_string(total) + "), try again later"};
    if (of_client >= limits_.per_client)
        return UploadRefusal{429, "Too many uploads in progress from this address (" + std::to_string(of_client) +
                                      "): finish or cancel some first"};
    return std::nullopt;
}

// What open uploads still need is claimed already, whether or not it has
// arrived: an upload once created can always complete.
std::uint64_t UploadRegistry::room_locked(std::uint64_t free_bytes) const {
    std::uint64_t claimed = limits_.disk_reserve;
    for (const auto& [id, entry] : entries_) {
        if (entry.holds_bytes()) claimed += entry.length - entry.offset;
    }
    return free_bytes > claimed ? free_bytes - claimed : 0;
}

std::uint64_t UploadRegistry::room(std::uint64_t free_bytes) const {
    const std::lock_guard lock(mutex_);
    return room_locked(free_bytes);
}

std::string UploadRegistry::fresh_id() const {
    for (;;) {
        std::string id = ids_();
        if (id.empty() || !entries_.contains(id)) return id;
    }
}

UploadResult<UploadState> UploadRegistry::create(const NewUpload& upload, std::uint64_t free_bytes, UploadTime now) {
    const std::lock_guard lock(mutex_);
    if (auto refused = cap_refusal(upload.client)) return std::move(*refused);
    if (const std::uint64_t room = room_locked(free_bytes); upload.length > room) {
        return UploadRefusal{413, "Not enough free space: the upload needs " + human_size(upload.length) +
                                      ", the share's disk has room for " + human_size(room)};
    }
    std::string id = fresh_id();
    if (id.empty()) return UploadRefusal{503, "No upload id could be drawn"};
    Entry entry;
    entry.length = upload.length;
    entry.touched = now;
    entry.client = upload.client;
    entry.metadata = upload.metadata;
    entry.stamp = batches_.open(upload.client, upload.metadata.batch, now);
    const auto made = entries_.emplace(std::move(id), std::move(entry)).first;
    return state_of(made->first, made->second);
}

UploadResult<UploadState> UploadRegistry::find(const std::string& id) const {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) return not_found();
    return state_of(found->first, found->second);
}

UploadResult<UploadState> UploadRegistry::begin_write(const std::string& id, std::uint64_t offset, UploadTime now) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) return not_found();
    Entry& entry = found->second;
    const bool stalled = entry.phase == UploadPhase::writing && now - entry.touched >= limits_.stalled_writer;
    if ((entry.phase == UploadPhase::writing && !stalled) || entry.phase == UploadPhase::placing)
        return UploadRefusal{409, "The upload is being written by another request"};
    if (offset != entry.offset)
        return UploadRefusal{409, "Upload-Offset " + std::to_string(offset) + " does not match the upload's offset " +
                                      std::to_string(entry.offset)};
    if (entry.phase != UploadPhase::finished) {
        entry.phase = UploadPhase::writing;
        entry.touched = now;
        ++entry.writer;
    }
    return state_of(found->first, entry);
}

bool UploadRegistry::holds(const std::string& id, std::uint64_t writer) const {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    return found != entries_.end() && found->second.phase == UploadPhase::writing && found->second.writer == writer;
}

bool UploadRegistry::advance(const std::string& id, std::uint64_t writer, std::uint64_t offset, UploadTime now) {
    const std::lock_guard lock(mutex_);
    const auto found = written_by(id, writer);
    if (found == entries_.end()) return false;
    found->second.offset = offset;
    found->second.touched = now;
    return true;
}

WriteEnd UploadRegistry::end_write(const std::string& id, std::uint64_t writer, UploadTime now) {
    const std::lock_guard lock(mutex_);
    const auto found = written_by(id, writer);
    if (found == entries_.end()) {
        const auto other = entries_.find(id);
        if (other == entries_.end()) return {};
        return {WriteEnd::Kind::superseded, state_of(other->first, other->second)};
    }
    Entry& entry = found->second;
    entry.touched = now;
    const bool complete = entry.offset == entry.length;
    entry.phase = complete ? UploadPhase::placing : UploadPhase::open;
    return {complete ? WriteEnd::Kind::complete : WriteEnd::Kind::open, state_of(id, entry)};
}

void UploadRegistry::finish(const std::string& id, UploadTime now) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.phase != UploadPhase::placing) return;
    Entry& entry = found->second;
    batches_.close(entry.client, entry.metadata.batch, now);
    entry.phase = UploadPhase::finished;
    entry.touched = now;
    entry.metadata = {};
    forget_oldest_finished();
}

void UploadRegistry::abandon(const std::string& id, UploadTime now) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found != entries_.end() && found->second.phase == UploadPhase::placing) forget(found, now);
}

UploadResult<UploadState> UploadRegistry::terminate(const std::string& id, UploadTime now) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) return not_found();
    if (found->second.phase == UploadPhase::placing || found->second.phase == UploadPhase::finished)
        return UploadRefusal{409, "The upload is complete: its file is in the share"};
    UploadState state = state_of(found->first, found->second);
    forget(found, now);
    return state;
}

std::vector<std::string> UploadRegistry::expire(UploadTime now) {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> dropped;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const Entry& entry = it->second;
        const bool expired = entry.phase != UploadPhase::placing && now - entry.touched >= limits_.expiry;
        if (!expired) {
            ++it;
            continue;
        }
        if (entry.holds_bytes()) dropped.push_back(it->first);
        forget(it++, now);
    }
    batches_.forget_idle(now);
    return dropped;
}

void UploadRegistry::forget(Entries::iterator entry, UploadTime now) {
    if (entry->second.holds_bytes()) batches_.close(entry->second.client, entry->second.metadata.batch, now);
    entries_.erase(entry);
}

void UploadRegistry::forget_oldest_finished() {
    std::size_t finished = 0;
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.holds_bytes()) continue;
        ++finished;
        if (oldest == entries_.end() || it->second.touched < oldest->second.touched) oldest = it;
    }
    if (finished > FINISHED_UPLOADS_KEPT) entries_.erase(oldest);
}

}  // namespace razorezi
