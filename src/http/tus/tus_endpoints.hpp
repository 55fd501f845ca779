#pragma once

// The resumable-upload endpoints (the tus 1.0.0 protocol with its creation,
// creation-with-upload, termination and expiration extensions): uploads
// are created at TUS_PATH and written at TUS_PATH + id, one request per
// connection like every endpoint. routes.cpp says which serves what.

#include <boost/asio/awaitable.hpp>
#include <string_view>

#include "http/endpoint_services.hpp"
#include "http/request.hpp"
#include "http/response.hpp"

namespace razorezi {

inline constexpr std::string_view TUS_PATH = "/api/tus/";

// OPTIONS: the version, extensions and the largest upload that fits now.
Response serve_tus_options(const Request& request, const EndpointServices& services);
// POST: a new upload of Upload-Length bytes, described by Upload-Metadata,
// its first bytes in the body when it has one.
boost::asio::awaitable<Response> serve_tus_create(const Request& request, BodyStream& body,
                                                  const EndpointServices& services);
// HEAD: how far an upload has come.
Response serve_tus_head(const Request& request, const EndpointServices& services);
// PATCH: more bytes from Upload-Offset on.
boost::asio::awaitable<Response> serve_tus_patch(const Request& request, BodyStream& body,
                                                 const EndpointServices& services);
// DELETE: an upload given up, its bytes removed.
Response serve_tus_delete(const Request& request, const EndpointServices& services);

}  // namespace razorezi
