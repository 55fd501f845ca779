#pragma once

#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>


#include "app/config.hpp"
#include "http/http_server.hpp"
#include "net/memory_budgets.hpp"
#include "endpoints/shown_address.hpp"
#include "net/client_ledger.hpp"
#include "access/pin_throttle.hpp"
#include "access/sessions.hpp"
#include "uploads/tus/tus_uploads.hpp"
#include "net/event_loops.hpp"
#include "net/fair_workers.hpp"
#include "net/server_names.hpp"
#include "net/share_announcement.hpp"
#include "notify/hub.hpp"
#include "archive/archive_budget.hpp"
#include "board/post_rate.hpp"
#include "board/text_board.hpp"
#include "images/thumbnailer.hpp"
#include "secure/server_identity.hpp"

namespace razorezi {

// Owns what serves the share: the event loops, the three sets of worker
// threads (pool, pictures, archives), the hub, the HTTP server and the
// state their requests share (PIN throttle, archive budget, thumbnailer,
// resumable uploads), and hands each part what it needs. One per process; everything stops with it.
class Runtime {
public:
    // `registrar` announces the share on the network (the system's
    // multicast DNS service, where there is one).
    explicit Runtime(std::unique_ptr<ServiceRegistrar> registrar);
    Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    // Starts the hub (once: a retry after a failed HTTP bind reuses it) and
    // the HTTP server for the settings record `config`, and prints the
    // running lines. Throws std::system_error when the share folder cannot
    // be opened or the HTTP port cannot be bound. Where the computer has
    // an address on a network, announces the share there too.
    void start_servers(const Config& config);
    // Stops accepting HTTP connections; returns once the accept loop has
    // ended. Resumable uploads end too: their staging folder is removed,
    // and the announcement is withdrawn.
    void shutdown();

    // Shows the share at the address `config` names now (lan_ip): the
    // page, the QR code and the metadata record follow.
    void show_address(const Config& config);
    // The computer's name on the network while the share is announced
    // ("laptop.local"); empty otherwise.
    std::string network_name() const;

    // The hub, once started and listening.
    Hub* hub() { return hub_.get(); }

    // The text board, for the run: entries stay until the process ends.
    TextBoard& board() { return board_; }
    // Puts a text from this computer on the board and tells every page.
    std::variant<BoardEntry, PostRefusal> post_own_text(std::string text);
    // Copies files of this computer into the top of the share served now,
    // under upload names (stamped, never replacing), and tells every page.
    // The names they got; the first failure, if any, in `error`.
    std::vector<std::string> send_files(const std::vector<std::filesystem::path>& files, std::string& error);

    // Secure mode's TLS identity, once a secure share has started.
    std::shared_ptr<const secure::ServerIdentity> identity() const { return identity_; }

private:
    void start_hub_once(int port);
    RefreshSink& events();
    void start_secure_once(const Config& config);
    boost::asio::awaitable<void> keep_certificate_current();
    void start_uploads(const std::shared_ptr<const Share>& share);
    void announce(const Config& config);
    void print_other_addresses(const Config& config) const;
    void admit_to_hub(AccessMode mode);

    ServerNames names_;
    std::shared_ptr<secure::ServerIdentity> identity_;  // once a secure share has started
    std::mutex certificate_mutex_;
    Config certificate_config_;  // the record the certificate follows, guarded by certificate_mutex_
    std::string certificate_network_name_;  // the name announced for it, guarded by certificate_mutex_
    std::unique_ptr<ServiceRegistrar> registrar_;
    std::optional<ShareAnnouncement> announcement_;  // while the share is announced
    std::shared_ptr<ShownAddress> shown_;  // of the server running now
    ArchiveBudget archive_budget_;
    PinThrottle pin_throttle_;
    Thumbnailer thumbnailer_;
    NoRefresh no_refresh_;
    TextBoard board_;
    PostRate post_rate_{configured_post_rate()};
    std::shared_ptr<const Share> share_;  // served now
    MemoryBudgets memory_;
    ClientLedger ledger_;
    std::shared_ptr<TusUploads> uploads_;  // of the share served now; none when they could not start
    // Destroyed after the loops and the workers: their queued work may still
    // refer to the server and to the state above. Their listeners are
    // released before (~Runtime).
    std::unique_ptr<HttpServer> http_;
    std::vector<std::unique_ptr<HttpServer>> retired_;
    EventLoops loops_;
    FairWorkers pool_;
    FairWorkers pictures_;
    FairWorkers archives_;
    // Destroyed first, while the loops (stopped by then) still exist.
    std::unique_ptr<Hub> hub_;
    bool hub_tried_ = false;
    std::shared_ptr<Sessions> sessions_;  // of the share served now: a new run knows none of the last one's
};

}  // namespace razorezi
