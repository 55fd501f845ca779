/*
 * Carries one writing request from its body to the stored file and turns the outcome into a
 * TransferEnd. Both entry points end the registry's write through a WriteGuard and hand its answer
 * to after_write, which picks the refusal and has a complete upload placed. The registry's answer
 * is looked at before what the body reader reported, since a request that lost the upload has no
 * say in what becomes of it.
 */
#include "uploads/tus/upload_transfer.hpp"


#include "uploads/tus/upload_placement.hpp"
#include "uploads/tus/upload_writer.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace {

// Ends the registry's write on every path out, the coroutine's destruction
// included.
class WriteGuard {
public:
    // The id and writer number are copied, but the uploads are held by reference and must outlive
    // the guard.
    WriteGuard(TusUploads& uploads, const UploadState& upload)
        : uploads_(uploads), id_(upload.id), writer_(upload.writer) {}
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
    ~WriteGuard() {
        if (!ended_) uploads_.registry().end_write(id_, writer_, uploads_.now());
    }

    WriteEnd end() {
        // Set before the call, so that the destructor does not end the same write a second time,
        // even if end_write throws.
        ended_ = true;
        return uploads_.registry().end_write(id_, writer_, uploads_.now());
    }

private:
    TusUploads& uploads_;
    std::string id_;
    std::uint64_t writer_;
    bool ended_ = false;
};

void report(const std::string& peer, const std::string& id, const std::string& what) {
    log_line(LogStream::diagnostics, "upload " + id + " from " + peer + ": " + what);
}

// A complete upload moved to its name; forgotten, bytes and all, when that fails.
TransferEnd place(TusUploads& uploads, const UploadState& upload, RefreshSink& refresh, const std::string& peer) {
    auto placed = place_upload(uploads.share(), uploads.staging(), upload.id, upload.metadata, upload.stamp);
    if (!placed) {
        report(peer, upload.id, "cannot be stored: " + describe(placed.error()));
        uploads.registry().abandon(upload.id, uploads.now());
        uploads.staging().remove(upload.id);
        return {UploadRefusal{500, describe(placed.error())}, upload.offset, upload.expires};
    }
    // Reached only once the file has its name, so no refresh is announced for an upload that could
    // not be stored.
    uploads.registry().finish(upload.id, uploads.now());
    refresh.announce_refresh(REFRESH_UPLOAD);
    return {std::nullopt, upload.offset, upload.expires};
}

TransferEnd after_write(TusUploads& uploads, const std::string& received_id, const ReceivedBytes& received,
                        const WriteEnd& end, RefreshSink& refresh, const std::string& peer) {
    // Nothing is read from end.state here: the id comes from the request, and the reply carries
    // offset 0 and a default expiry.
    if (end.kind == WriteEnd::Kind::gone) {
        uploads.staging().remove(received_id);  // a writer still holding it kept it until now on some systems
        return {UploadRefusal{404, "Upload not found"}, 0, {}};
    }
    // The staging file stays, because the request that took over is using it.
    if (end.kind == WriteEnd::Kind::superseded)
        return {UploadRefusal{409, "Another request took the upload over"}, end.state.offset, end.state.expires};
    TransferEnd result{std::nullopt, end.state.offset, end.state.expires};
    if (received.kind == ReceivedBytes::Kind::failed) {
        report(peer, end.state.id, describe(received.error));
        result.refusal = UploadRefusal{500, describe(received.error)};
    } else if (received.kind == ReceivedBytes::Kind::too_long) {
        result.refusal = UploadRefusal{413, "The body runs past the upload's length"};
    }
    // An upload that is not complete keeps its staging file and offset, whether or not this
    // request failed.
    if (end.kind != WriteEnd::Kind::complete) return result;
    TransferEnd placed = place(uploads, end.state, refresh, peer);
    // A body can fill the upload and then run on: with 100 of 100 bytes written, one more byte
    // gives too_long on a complete upload. The file is stored and the 413 is still sent, unless
    // storing failed, whose refusal then wins.
    if (!placed.refusal) placed.refusal = result.refusal;
    return placed;
}

}  // namespace

// The upload is taken by value and lives in the coroutine; body, uploads, refresh and peer are
// references, which the caller must keep alive until it finishes.
boost::asio::awaitable<TransferEnd> transfer_upload(BodyStream& body, TusUploads& uploads, UploadState upload,
                                                    RefreshSink& refresh, const std::string& peer) {
    WriteGuard guard(uploads, upload);
    const ReceivedBytes received = co_await receive_upload_bytes(body, uploads, upload);
    upload.file.reset();  // let go before the file moves or goes
    const WriteEnd end = guard.end();
    co_return after_write(uploads, upload.id, received, end, refresh, peer);
}

TransferEnd complete_without_bytes(TusUploads& uploads, const UploadState& upload, RefreshSink& refresh,
                                   const std::string& peer) {
    WriteGuard guard(uploads, upload);
    const WriteEnd end = guard.end();
    // Stands for a body that ended without error, so after_write goes by the registry's answer
    // alone.
    const ReceivedBytes nothing{ReceivedBytes::Kind::ended, {}};
    return after_write(uploads, upload.id, nothing, end, refresh, peer);
}

}  // namespace razorezi
