#pragma once

// Every endpoint of the server: a free function from a request (and what
// the server shares between requests) to the response the connection then
// writes. routes.cpp says which one serves which method and path; the
// files beside this header hold one family each.

#include <boost/asio/awaitable.hpp>

#include "endpoints/endpoint_services.hpp"
#include "protocol/request.hpp"
#include "protocol/response.hpp"

namespace razorezi {

// page.cpp: the page and what the browser fetches around it.
Response serve_page(const Request& request, const EndpointServices& services);
Response serve_manifest(const Request& request, const EndpointServices& services);
Response serve_service_worker(const Request& request, const EndpointServices& services);
Response serve_logo(const Request& request, const EndpointServices& services);
Response serve_favicon(const Request& request, const EndpointServices& services);

// trust.cpp: in secure mode, the way for a device to trust this computer:
// the "Trust this computer" page, the authority's certificate (DER) and an
// iOS configuration profile holding it. 404 when the share is served in clear.
Response serve_trust_page(const Request& request, const EndpointServices& services);
Response serve_trust_certificate(const Request& request, const EndpointServices& services);
Response serve_trust_profile(const Request& request, const EndpointServices& services);

// meta.cpp: the metadata record, and what OPTIONS answers.
Response serve_meta(const Request& request, const EndpointServices& services);
Response serve_options(const Request& request, const EndpointServices& services);

// listing.cpp: one folder's entries as JSON.
Response serve_listing(const Request& request, const EndpointServices& services);

// download.cpp: one file, whole or a byte range.
Response serve_download(const Request& request, const EndpointServices& services);

// pictures.cpp: a thumbnail of a shared picture, the QR code of the address.
boost::asio::awaitable<Response> serve_thumbnail(const Request& request, BodyStream& body, const EndpointServices& services);
Response serve_qr(const Request& request, const EndpointServices& services);

// bulk_zip.cpp: a selection as one ZIP archive (GET with query, or POST).
Response serve_bulk_download(const Request& request, const EndpointServices& services);

// delete.cpp: one entry, or a selection, with the PIN.
Response serve_delete(const Request& request, const EndpointServices& services);
Response serve_bulk_delete(const Request& request, const EndpointServices& services);

// text_board.cpp: the shared text board. GET lists the entries newest
// first; POST {"text"} adds one (rate-limited per address); DELETE
// /api/text/<id> and POST /api/text/clear take {"pin"}.
Response serve_text_list(const Request& request, const EndpointServices& services);
Response serve_text_post(const Request& request, const EndpointServices& services);
Response serve_text_delete(const Request& request, const EndpointServices& services);
Response serve_text_clear(const Request& request, const EndpointServices& services);

// file_ops.cpp: a new folder, a new name, a move into another folder, each
// with the PIN and never replacing anything.
Response serve_mkdir(const Request& request, const EndpointServices& services);
Response serve_rename(const Request& request, const EndpointServices& services);
Response serve_move(const Request& request, const EndpointServices& services);

// session.cpp: a visitor's session, opened with the PIN (the pin mode's cookie).
Response serve_session(const Request& request, const EndpointServices& services);

// upload.cpp: a multipart body, stored part by part as it arrives.
boost::asio::awaitable<Response> serve_upload(const Request& request, BodyStream& body,
                                              const EndpointServices& services);

// tus.cpp: resumable uploads (the tus 1.0.0 protocol with its creation,
// creation-with-upload, termination and expiration extensions), created at
// TUS_PATH and written at TUS_PATH + id. OPTIONS tells the version, the
// extensions and the largest upload that fits now; POST creates an upload
// of Upload-Length bytes described by Upload-Metadata, its first bytes in
// the body when it has one; HEAD tells how far an upload has come; PATCH
// adds bytes from Upload-Offset on; DELETE gives an upload up.
Response serve_tus_options(const Request& request, const EndpointServices& services);
boost::asio::awaitable<Response> serve_tus_create(const Request& request, BodyStream& body,
                                                  const EndpointServices& services);
Response serve_tus_head(const Request& request, const EndpointServices& services);
boost::asio::awaitable<Response> serve_tus_patch(const Request& request, BodyStream& body,
                                                 const EndpointServices& services);
Response serve_tus_delete(const Request& request, const EndpointServices& services);

}  // namespace razorezi
