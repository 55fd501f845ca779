#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "uploads/tus/upload_clock.hpp"
#include "uploads/tus/upload_registry.hpp"
#include "share/fs_error.hpp"
#include "share/share.hpp"
#include "share/staging_area.hpp"

namespace razorezi {

// The resumable uploads into one share: their registry, the staging area
// that holds their bytes, and the clock they expire by. Made when the
// share is served, closed when serving stops: the staging folder goes with
// it, and later requests are refused. Thread-safe.
class TusUploads {
public:
    // Opens the share's staging area, removing what a run that crashed left
    // there.
    static FsResult<std::shared_ptr<TusUploads>> open(std::shared_ptr<const Share> share, UploadLimits limits,
                                                      UploadTimeSource clock);

    TusUploads(std::shared_ptr<const Share> share, std::unique_ptr<StagingArea> staging, UploadLimits limits,
               UploadTimeSource clock);
    TusUploads(const TusUploads&) = delete;
    TusUploads& operator=(const TusUploads&) = delete;

    UploadTime now() const { return clock_(); }
    const Share& share() const { return *share_; }
    StagingArea& staging() { return *staging_; }
    UploadRegistry& registry() { return registry_; }

    // A new upload with its empty staging file, kept open for its writers;
    // the bytes of uploads that gave way to it are dropped.
    UploadResult<UploadState> create(const NewUpload& upload);
    // Drops what has passed its expiry, bytes and all: the sweep's work.
    void expire();
    // Removes the staging folder with every upload in it; refuse requests
    // from then on.
    void close();
    bool closed() const { return closed_; }

private:
    void drop(const std::vector<std::string>& ids);

    std::shared_ptr<const Share> share_;
    std::unique_ptr<StagingArea> staging_;
    UploadTimeSource clock_;
    UploadRegistry registry_;
    std::atomic<bool> closed_{false};
};

// The limits in force: the defaults, the expiry taken from the environment
// variable RAZOREZI_TUS_EXPIRY_SECONDS when it holds a positive whole
// number (a setting for tests, which cannot wait a day; an upload that
// never received a byte expires after the shorter of it and its own time).
UploadLimits configured_upload_limits();

}  // namespace razorezi
