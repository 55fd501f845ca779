#pragma once

#include <memory>

#include "http/http_server.hpp"

namespace razorezi {

// Starts the notification hub (once per process) and the HTTP server, prints
// the running lines and returns the handle that shuts the HTTP server down.
// Throws std::system_error when the HTTP port cannot be bound.
std::unique_ptr<HttpServer> _start_servers();

}  // namespace razorezi
