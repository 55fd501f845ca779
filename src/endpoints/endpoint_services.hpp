#pragma once

#include <memory>
#include <string>

#include "access/access_mode.hpp"
#include "endpoints/shown_address.hpp"
#include "share/share.hpp"

namespace razorezi {

class ArchiveBudget;
class ClientLedger;
struct MemoryBudgets;
class FairWorkers;
class PinThrottle;
class PostRate;
class RefreshSink;
class Sessions;
class ServerNames;
class TextBoard;
class Thumbnailer;
class TusUploads;
namespace secure {
class ServerIdentity;
}

// What the settings record says about this run that pages and checks need.
struct SiteSettings {
    std::string pin;                            // the PIN deletions must present
    std::shared_ptr<const ShownAddress> shown;  // the share's address as visitors are shown it
    AccessMode access = AccessMode::full;       // what visitors may do
};

// Everything an endpoint uses besides its request, handed over by the owner
// of the server; shared by every connection of that server.
struct EndpointServices {
    std::shared_ptr<const Share> share;
    SiteSettings site;
    PinThrottle& pin_throttle;
    ArchiveBudget& archive_budget;
    Thumbnailer& thumbnailer;
    RefreshSink& refresh;
    FairWorkers& workers;               // blocking work people wait on (listings, deletes), each client in turn
    FairWorkers& pictures;              // thumbnails and QR codes, each client in turn
    FairWorkers& archives;              // ZIP building, each client in turn
    MemoryBudgets& memory;              // bodies and replies held, over every connection
    ClientLedger& clients;              // descriptors held per client address, live links included
    const ServerNames& names;           // the Host names this server answers to
    std::shared_ptr<TusUploads> uploads;  // resumable uploads into the share; none when they could not start
    TextBoard& board;                   // the shared text board, for the run
    PostRate& post_rate;                // how fast each address may post to it
    std::shared_ptr<Sessions> sessions;   // the visitors' sessions of this run (the pin mode's)
    // Secure mode's TLS identity; none when the share is served in clear.
    std::shared_ptr<const secure::ServerIdentity> secure = nullptr;
};

}  // namespace razorezi
