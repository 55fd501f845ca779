#include "uploads/tus/tus_uploads.hpp"

#include <string_view>

#include "uploads/tus/upload_id.hpp"
#include "text/console_log.hpp"
#include "text/decimal.hpp"

namespace razorezi {

FsResult<std::shared_ptr<TusUploads>> TusUploads::open(std::shared_ptr<const Share> share, UploadLimits limits,
                                                       UploadTimeSource clock) {
    auto staging = StagingArea::open(*share);
    if (!staging) return staging.error();
    return std::make_shared<TusUploads>(std::move(share), std::move(*staging), limits, std::move(clock));
}

TusUploads::TusUploads(std::shared_ptr<const Share> share, std::unique_ptr<StagingArea> staging,
                       UploadLimits limits, UploadTimeSource clock)
    : share_(std::move(share)),
      staging_(std::move(staging)),
      clock_(std::move(clock)),
      registry_(limits, random_upload_id) {}

UploadResult<UploadState> TusUploads::create(const NewUpload& upload) {
    const auto free_bytes = staging_->available_bytes();
    if (!free_bytes) return UploadRefusal{500, describe(free_bytes.error())};
    auto created = registry_.create(upload, *free_bytes, now());
    drop(registry_.dropped());
    if (!created) return created;
    auto file = staging_->create(created->id);
    if (!file) {
        registry_.terminate(created->id, now());
        return UploadRefusal{500, describe(file.error())};
    }
    registry_.keep_file(created->id, std::move(*file));
    return created;
}

void TusUploads::expire() { drop(registry_.expire(now())); }

void TusUploads::drop(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        if (auto removed = staging_->remove(id); !removed)
            log_line(LogStream::diagnostics, "dropped upload " + id + " stays: " + describe(removed.error()));
    }
}

void TusUploads::close() {
    if (closed_.exchange(true)) return;
    registry_.let_go_of_files();
    staging_->remove_folder();
}

UploadLimits configured_upload_limits() {
    UploadLimits limits;
    if (const auto seconds = positive_number_from_environment("RAZOREZI_TUS_EXPIRY_SECONDS"))
        limits.expiry = std::chrono::seconds(*seconds);
    return limits;
}

}  // namespace razorezi
