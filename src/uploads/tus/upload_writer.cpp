#include "uploads/tus/upload_writer.hpp"

#include <memory>
#include <string_view>

#include "platform/file_io.hpp"

namespace razorezi {

boost::asio::awaitable<ReceivedBytes> receive_upload_bytes(BodyStream& body, TusUploads& uploads,
                                                           const UploadState& upload) {
    ReceivedBytes received{ReceivedBytes::Kind::ended, upload.offset, {}};
    auto file = uploads.staging().open_for_writing(upload.id);
    if (!file) co_return ReceivedBytes{ReceivedBytes::Kind::failed, upload.offset, file.error()};
    const auto buffer = std::make_unique_for_overwrite<char[]>(UPLOAD_STEP);
    while (const std::size_t got = co_await body.read_some(buffer.get(), UPLOAD_STEP)) {
        if (got > upload.length - received.offset) {
            received.kind = ReceivedBytes::Kind::too_long;
            co_return received;
        }
        // A writer that stalled and was taken over writes nothing more.
        if (!uploads.registry().holds(upload.id, upload.writer)) {
            received.kind = ReceivedBytes::Kind::gone;
            co_return received;
        }
        const std::string_view bytes(buffer.get(), got);
        if (const int error = platform::write_at(file->get(), bytes, received.offset); error != 0) {
            received.kind = ReceivedBytes::Kind::failed;
            received.error = FsError{error, FsAction::write, upload.id};
            co_return received;
        }
        received.offset += got;
        if (!uploads.registry().advance(upload.id, upload.writer, received.offset, uploads.now())) {
            received.kind = ReceivedBytes::Kind::gone;
            co_return received;
        }
    }
    co_return received;
}

}  // namespace razorezi
