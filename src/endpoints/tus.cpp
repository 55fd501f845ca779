/*
 * Answers the resumable-upload requests of the tus protocol: what the server offers, creating an
 * upload, its state, more bytes, and removal. Apart from the options reply, each handler checks
 * the protocol version first, then the id or headers, and only then asks for the live uploads, so
 * a malformed request is refused without touching shared state. The registry holds each upload's
 * state and hands out the right to write, while staging holds the bytes. Creation and PATCH both
 * call begin_write before transfer_upload, which takes over what begin_write gave.
 */
#include "endpoints/endpoints.hpp"

#include <optional>
#include <string>

#include "uploads/tus/tus_headers.hpp"
#include "uploads/tus/tus_replies.hpp"
#include "uploads/tus/tus_uploads.hpp"
#include "uploads/tus/upload_id.hpp"
#include "uploads/tus/upload_placement.hpp"
#include "uploads/tus/upload_transfer.hpp"

namespace razorezi {

namespace {

// The uploads to serve; nullptr when they are not being served (none could
// start, or serving is stopping).
TusUploads* live_uploads(const EndpointServices& services) {
    // The pointer is borrowed from services, so handlers use it within one request and don't keep
    // it.
    if (!services.uploads || services.uploads->closed()) return nullptr;
    return services.uploads.get();
}

Response not_served() { return tus_error(503, "Resumable uploads are not available"); }

// The id the path names after TUS_PATH, when it has an id's form.
std::optional<std::string> upload_id_of(const Request& request) {
    // The id comes straight from the path and later reaches both the registry and staging, so text
    // without an id's form stops here and the handlers answer 404.
    if (!is_upload_id(request.route_rest)) return std::nullopt;
    return request.route_rest;
}

// Whether the request has a body to read: a length above zero, or a body
// sent in chunks.
bool has_body(const Request& request) {
    // A stated length decides alone: "Content-Length: 0" means no body, and Transfer-Encoding is
    // looked at only when no length was given.
    if (request.content_length) return *request.content_length > 0;
    return request.header("Transfer-Encoding").has_value();
}

Response described(Response response, const UploadState& upload) {
    add_offset(response, upload.offset);
    add_expiry(response, upload.expires);
    return response;
}

// A refusal replaces the whole reply, so the offset and expiry are added only when the transfer
// ended without one.
Response written(unsigned status, const TransferEnd& end) {
    if (end.refusal) return tus_refusal(*end.refusal);
    Response response = tus_reply(status);
    add_offset(response, end.offset);
    add_expiry(response, end.expires);
    return response;
}

// What a creation request asks for, or the reply refusing it.
struct Creation {
    NewUpload upload;
    // When set, upload keeps its default values and must not be used.
    std::optional<Response> refusal;
};

Creation creation_of(const Request& request, const Share& share) {
    Creation creation;
    // A missing header is parsed as empty text, so absent and malformed lengths share one refusal.
    const auto length = parse_byte_count(request.header("Upload-Length").value_or(""));
    if (!length) {
        creation.refusal = tus_error(400, "Upload-Length required: a whole number of bytes");
        return creation;
    }
    const auto metadata = parse_upload_metadata(request.header("Upload-Metadata").value_or(""));
    if (!metadata) {
        creation.refusal = tus_error(400, "Invalid Upload-Metadata");
        return creation;
    }
    if (!storage_names_fit(share, *metadata)) {
        creation.refusal = tus_error(400, "File name too long");
        return creation;
    }
    // The type matters only when bytes come along; a creation without a body may leave
    // Content-Type out.
    if (has_body(request) && !is_offset_stream(request.header("Content-Type").value_or(""))) {
        creation.refusal = tus_error(415, "Content-Type application/offset+octet-stream required");
        return creation;
    }
    // Refused before anything is created: Upload-Length 10 with Content-Length 11 gives 413. A
    // chunked body states no length, so it passes this test.
    if (request.content_length && *request.content_length > *length) {
        creation.refusal = tus_error(413, "The body runs past the upload's length");
        return creation;
    }
    creation.upload = NewUpload{*length, request.client, *metadata};
    return creation;
}

// Takes the id from the created upload but offset and expiry from the end of the transfer, since
// the state returned by create predates any bytes sent with the request.
Response created_reply(const UploadState& upload, const TransferEnd& end) {
    Response response = tus_reply(201);
    response.headers.emplace_back("Location", std::string(TUS_PATH) + upload.id);
    add_offset(response, end.offset);
    add_expiry(response, end.expires);
    add_content_length(response);  // no body follows
    return response;
}

}  // namespace

// Needs no version header, because a client asks here which version to speak. While uploads are
// not served it still names version and extensions and leaves out only the size limit.
Response serve_tus_options(const Request&, const EndpointServices& services) {
    Response response = tus_reply(204);
    response.headers.emplace_back("Tus-Version", std::string(TUS_VERSION));
    response.headers.emplace_back("Tus-Extension", std::string(TUS_EXTENSIONS));
    TusUploads* uploads = live_uploads(services);
    if (uploads == nullptr) return response;
    // The limit is worked out from the space free now, and is left out when that can't be read.
    if (const auto free_bytes = uploads->staging().available_bytes())
        response.headers.emplace_back("Tus-Max-Size", std::to_string(uploads->registry().room(*free_bytes)));
    return response;
}

boost::asio::awaitable<Response> serve_tus_create(const Request& request, BodyStream& body,
                                                  const EndpointServices& services) {
    if (auto refused = version_refusal(request)) co_return std::move(*refused);
    Creation creation = creation_of(request, *services.share);
    if (creation.refusal) co_return std::move(*creation.refusal);
    // A drop box stores every upload from its top: where an upload lands
    // must not tell its sender which folders exist.
    if (services.site.access == AccessMode::dropbox) creation.upload.metadata.dir.clear();
    TusUploads* uploads = live_uploads(services);
    if (uploads == nullptr) co_return not_served();
    // From here on the upload exists in the registry, so the checks that need only the request
    // have all been made above.
    const auto created = uploads->create(creation.upload);
    if (!created) co_return tus_refusal(created.error());
    // A new upload is empty, hence offset 0. The bytes sent along with the creation then take the
    // same path as those of a PATCH.
    auto started = uploads->registry().begin_write(created->id, 0, uploads->now());
    if (!started) co_return tus_refusal(started.error());
    // Not a conditional expression: GCC 12 miscompiles co_await inside one.
    std::optional<TransferEnd> transferred;
    if (has_body(request)) {
        transferred.emplace(
            co_await transfer_upload(body, *uploads, std::move(*started), services.refresh, request.peer));
    } else {
        // No bytes will be written, so the file is let go before the upload is completed. This
        // branch also serves a client that creates first and sends its bytes later by PATCH.
        started->file.reset();
        transferred.emplace(complete_without_bytes(*uploads, *started, services.refresh, request.peer));
    }
    const TransferEnd& end = *transferred;
    // Only a 500 undoes the creation. After any other refusal the client still gets 201 with the
    // Location, and can go on from the offset reported.
    if (end.refusal && end.refusal->status == 500) {
        // No Location reaches the client: nothing of the upload may stay.
        uploads->registry().terminate(created->id, uploads->now());
        uploads->staging().remove(created->id);
        co_return tus_refusal(*end.refusal);
    }
    co_return created_reply(*created, end);  // the upload exists; what its first bytes met, HEAD tells
}

Response serve_tus_head(const Request& request, const EndpointServices& services) {
    // A reply to HEAD may carry no body, so each refusal passes through without_body, which the
    // other handlers don't need.
    if (auto refused = version_refusal(request)) return without_body(std::move(*refused));
    const auto id = upload_id_of(request);
    if (!id) return without_body(tus_error(404, "Upload not found"));
    TusUploads* uploads = live_uploads(services);
    if (uploads == nullptr) return without_body(not_served());
    const auto upload = uploads->registry().find(*id, uploads->now());
    if (!upload) return without_body(tus_refusal(upload.error()));
    Response response = described(tus_reply(200), *upload);
    response.headers.emplace_back("Upload-Length", std::to_string(upload->length));
    // Sent back as the stored pairs, and left out when there are none rather than sent empty.
    if (!upload->metadata.pairs.empty()) response.headers.emplace_back("Upload-Metadata", upload->metadata.pairs);
    // The offset moves with each PATCH; a cached reply would make the client resume from an old
    // place.
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

boost::asio::awaitable<Response> serve_tus_patch(const Request& request, BodyStream& body,
                                                 const EndpointServices& services) {
    if (auto refused = version_refusal(request)) co_return std::move(*refused);
    const auto id = upload_id_of(request);
    if (!id) co_return tus_error(404, "Upload not found");
    if (!is_offset_stream(request.header("Content-Type").value_or("")))
        co_return tus_error(415, "Content-Type application/offset+octet-stream required");
    const auto offset = parse_byte_count(request.header("Upload-Offset").value_or(""));
    if (!offset) co_return tus_error(400, "Upload-Offset required: a whole number of bytes");
    TusUploads* uploads = live_uploads(services);
    if (uploads == nullptr) co_return not_served();
    // The offset the client claims goes to the registry together with the id, so a refusal comes
    // before any of the body is read.
    auto started = uploads->registry().begin_write(*id, *offset, uploads->now());
    if (!started) co_return tus_refusal(started.error());
    // Compares with what is left, not with the whole length: at offset 60 of 100, a Content-Length
    // of 40 fits and 41 does not. Without a Content-Length this stays false.
    const bool too_long = request.content_length && *request.content_length > started->length - *offset;
    // A finished upload takes no more bytes, so an empty PATCH just gets its state again. A
    // chunked body is refused unread, as its size isn't known.
    if (started->phase == UploadPhase::finished) {
        if (too_long || (!request.content_length && has_body(request)))
            co_return tus_error(413, "The body runs past the upload's length");
        co_return described(tus_reply(204), *started);
    }
    if (too_long) {
        // The write was granted by begin_write and no transfer will follow to end it, so it is
        // given back here. Otherwise the upload would stay held by a writer that never writes.
        uploads->registry().end_write(*id, started->writer, uploads->now());
        co_return tus_error(413, "The body runs past the upload's length");
    }
    const TransferEnd end =
        co_await transfer_upload(body, *uploads, std::move(*started), services.refresh, request.peer);
    co_return written(204, end);
}

Response serve_tus_delete(const Request& request, const EndpointServices& services) {
    if (auto refused = version_refusal(request)) return std::move(*refused);
    const auto id = upload_id_of(request);
    if (!id) return tus_error(404, "Upload not found");
    TusUploads* uploads = live_uploads(services);
    if (uploads == nullptr) return not_served();
    // The registry goes first: if it refuses, the staged bytes are left untouched.
    const auto removed = uploads->registry().terminate(*id, uploads->now());
    if (!removed) return tus_refusal(removed.error());
    if (auto gone = uploads->staging().remove(*id); !gone) return tus_error(500, describe(gone.error()));
    return tus_reply(204);
}

}  // namespace razorezi
