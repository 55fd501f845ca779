#include "uploads/tus/batch_stamps.hpp"

#include <ctime>

#include "uploads/upload_names.hpp"
#include "platform/clock.hpp"

namespace razorezi {

std::string upload_time_stamp_at(UploadTime time) {
    std::tm local{};
    platform::local_time(UploadClock::to_time_t(time), local);
    return upload_time_stamp(local);
}

// The client and the batch id kept apart by a character no address holds.
std::string BatchStamps::key_of(std::string_view client, std::string_view batch) {
    std::string key(client);
    key += '\n';
    key += batch;
    return key;
}

std::string BatchStamps::open(std::string_view client, std::string_view batch, UploadTime now) {
    if (batch.empty()) return upload_time_stamp_at(now);
    const std::string key = key_of(client, batch);
    auto found = batches_.find(key);
    if (found == batches_.end()) found = batches_.emplace(key, Batch{upload_time_stamp_at(now), 0, now}).first;
    ++found->second.open;
    return found->second.stamp;
}

void BatchStamps::close(std::string_view client, std::string_view batch, UploadTime now) {
    if (batch.empty()) return;
    const auto found = batches_.find(key_of(client, batch));
    if (found == batches_.end() || found->second.open == 0) return;
    if (--found->second.open == 0) found->second.idle_since = now;
    std::size_t idle = 0;
    for (const auto& [key, entry] : batches_) idle += entry.open == 0 ? 1 : 0;
    if (idle > IDLE_LIMIT) forget_oldest_idle();
}

void BatchStamps::forget_idle(UploadTime now) {
    std::erase_if(batches_, [&](const auto& item) {
        return item.second.open == 0 && now - item.second.idle_since > keep_;
    });
}

void BatchStamps::forget_oldest_idle() {
    auto oldest = batches_.end();
    for (auto it = batches_.begin(); it != batches_.end(); ++it) {
        if (it->second.open != 0) continue;
        if (oldest == batches_.end() || it->second.idle_since < oldest->second.idle_since) oldest = it;
    }
    if (oldest != batches_.end()) batches_.erase(oldest);
}

}  // namespace razorezi
