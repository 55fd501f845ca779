#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/request.hpp"
#include "uploads/tus/tus_uploads.hpp"
#include "uploads/tus/upload_registry.hpp"
#include "notify/refresh_events.hpp"

namespace razorezi {

// Where an upload stands after one request wrote to it.
struct TransferEnd {
    std::optional<UploadRefusal> refusal;  // why the request failed, if it did
    std::uint64_t offset = 0;
    UploadTime expires;
};

// The course of one request that the registry lets write (begin_write):
// its body is written to the upload, the write ends (also when the
// coroutine is dropped), and an upload that is complete then moves to its
// name in the share, after which `refresh` hears of it. The upload's
// staging file (UploadState::file) is let go of before it moves. `peer` names the
// client in failure reports.
boost::asio::awaitable<TransferEnd> transfer_upload(BodyStream& body, TusUploads& uploads, UploadState upload,
                                                    RefreshSink& refresh, const std::string& peer);

// The same for a request that brings no bytes: an empty upload, or one
// whose last reply the client missed.
TransferEnd complete_without_bytes(TusUploads& uploads, const UploadState& upload, RefreshSink& refresh,
                                   const std::string& peer);

}  // namespace razorezi
