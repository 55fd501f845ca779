#pragma once

#include <memory>
#include <vector>


#include "app/config.hpp"
#include "http/http_server.hpp"
#include "http/memory_budgets.hpp"
#include "net/client_ledger.hpp"
#include "http/pin_throttle.hpp"
#include "http/tus/tus_uploads.hpp"
#include "net/event_loops.hpp"
#include "net/fair_workers.hpp"
#include "net/server_names.hpp"
#include "notify/hub.hpp"
#include "archive/archive_budget.hpp"
#include "images/thumbnailer.hpp"

namespace razorezi {

// Owns what serves the share: the event loops, the worker pool, the hub, the
// HTTP server and the state their requests share (PIN throttle, archive
// budget, thumbnailer, resumable uploads), and hands each part what it
// needs. One per process; everything stops with it.
class Runtime {
public:
    Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    // Starts the hub (once: a retry after a failed HTTP bind reuses it) and
    // the HTTP server for the settings record `config`, and prints the
    // running lines. Throws std::system_error when the share folder cannot
    // be opened or the HTTP port cannot be bound.
    void start_servers(const Config& config);
    // Stops accepting HTTP connections; returns once the accept loop has
    // ended. Resumable uploads end too: their staging folder is removed.
    void shutdown();

    // The hub, once started and listening.
    Hub* hub() { return hub_.get(); }

private:
    void start_hub_once(int port);
    void start_uploads(const std::shared_ptr<const Share>& share);

    ServerNames names_;
    ArchiveBudget archive_budget_;
    PinThrottle pin_throttle_;
    Thumbnailer thumbnailer_;
    NoRefresh no_refresh_;
    MemoryBudgets memory_;
    ClientLedger ledger_;
    std::shared_ptr<TusUploads> uploads_;  // of the share served now; none when they could not start
    // Destroyed after the loops and the pool: their queued work may still
    // refer to the server and to the state above.
    std::unique_ptr<HttpServer> http_;
    std::vector<std::unique_ptr<HttpServer>> retired_;
    EventLoops loops_;
    FairWorkers pool_;
    FairWorkers pictures_;
    FairWorkers archives_;
    // Destroyed first, while the loops (stopped by then) still exist.
    std::unique_ptr<Hub> hub_;
    bool hub_tried_ = false;
};

}  // namespace razorezi
