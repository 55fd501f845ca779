#pragma once

#include <boost/asio/awaitable.hpp>

#include "endpoints/endpoint_services.hpp"
#include "protocol/request.hpp"
#include "protocol/response.hpp"

namespace razorezi {

// Answers one request whose head has been read: refuses a Host that does
// not name this server (421), finds its route (501 for an
// unknown method, 404 for an unknown path), refuses what another web site
// sends to a state-changing route before its body is read, takes the body
// as the route says (none, whole up to its limit, or streamed to the
// endpoint), and runs the endpoint where the route says (the caller's event
// loop, or the worker threads of the pool, pictures or archives). Throws on
// a target it cannot split, which ends the connection without a reply.
boost::asio::awaitable<Response> answer_request(Request& request, BodyStream& body, const EndpointServices& services);

}  // namespace razorezi
