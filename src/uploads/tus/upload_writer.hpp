#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>

#include "protocol/request.hpp"
#include "uploads/tus/tus_uploads.hpp"
#include "uploads/tus/upload_registry.hpp"
#include "share/fs_error.hpp"

namespace razorezi {

// One read from the body and one write to the file take at most this much:
// memory per writing request stays fixed whatever the body's size (one
// writer per open upload, so 64 MiB with every upload written at once, plus
// the buffer of each stalled writer until its connection ends), and the
// step is as large as the multipart upload's, measured in bench/upload.sh.
inline constexpr std::size_t UPLOAD_STEP = 256 * 1024;

// How the bytes of one request ended.
struct ReceivedBytes {
    enum class Kind {
        ended,     // the body ended, or the client left: what arrived is written
        too_long,  // the body runs past the upload's length; the step that did is dropped
        failed,    // the file could not be opened or written
        gone,      // the request may write no more: the upload was removed or taken over
    } kind = Kind::ended;
    FsError error;  // what failed
};

// Streams a request body into the staging file of an upload that the
// registry lets this request write (begin_write, which hands over the file
// kept open for it), from its offset, one fixed step at a time, and tells
// the registry each step's new offset (its one lock per step), so that the
// offset always says what is on disk.
boost::asio::awaitable<ReceivedBytes> receive_upload_bytes(BodyStream& body, TusUploads& uploads,
                                                           const UploadState& upload);

}  // namespace razorezi
