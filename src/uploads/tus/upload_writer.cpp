/*
 * Copies a request body into an upload's staging file at explicit offsets. Before each write it
 * checks that the request is still the writer, and after it the registry is told the new offset;
 * the way the loop ended is returned as a ReceivedBytes kind.
 */
#include "uploads/tus/upload_writer.hpp"

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/file_io.hpp"

namespace razorezi {

boost::asio::awaitable<ReceivedBytes> receive_upload_bytes(BodyStream& body, TusUploads& uploads,
                                                           const UploadState& upload) {
    if (!upload.file) co_return ReceivedBytes{ReceivedBytes::Kind::failed, FsError{EBADF, FsAction::write, upload.id}};
    StagedFile& file = *upload.file;
    std::uint64_t at = upload.offset;
    const auto buffer = std::make_unique_for_overwrite<char[]>(UPLOAD_STEP);
    while (const std::size_t got = co_await body.read_some(buffer.get(), UPLOAD_STEP)) {
        // With length 100 and at 90, a step of 11 bytes is dropped whole and the offset stays 90.
        // This check also keeps at from passing length, so the subtraction cannot wrap later.
        if (got > upload.length - at) co_return ReceivedBytes{ReceivedBytes::Kind::too_long, {}};
        // A writer that stalled and was taken over, or whose upload is gone, writes nothing more.
        if (file.writer.load() != upload.writer) co_return ReceivedBytes{ReceivedBytes::Kind::gone, {}};
        const std::string_view bytes(buffer.get(), got);
        if (const int error = platform::write_at(file.handle.get(), bytes, at); error != 0)
            co_return ReceivedBytes{ReceivedBytes::Kind::failed, FsError{error, FsAction::write, upload.id}};
        at += got;
        // Told only after the write, or the offset would count bytes that a failed write never
        // stored.
        if (!uploads.registry().advance(upload.id, upload.writer, at, uploads.now()))
            co_return ReceivedBytes{ReceivedBytes::Kind::gone, {}};
    }
    co_return ReceivedBytes{ReceivedBytes::Kind::ended, {}};
}

}  // namespace razorezi
