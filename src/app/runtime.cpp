#include "app/runtime.hpp"

#include <chrono>
#include <system_error>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "app/config.hpp"
#include "app/place_in_share.hpp"
#include "board/board_events.hpp"
#include "app/secure_start.hpp"
#include "uploads/tus/upload_sweeper.hpp"
#include "platform/dns_sd.hpp"
#include "platform/network_names.hpp"
#include "platform/process.hpp"
#include "access/session_cookie.hpp"
#include "share/share.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace {

// The ledger of a table of `usable` descriptors: each address its half, the
// newcomers' reserve kept from those that hold some already.
ClientLedger ledger_for(std::size_t usable) {
    return ClientLedger(per_client_descriptors(usable), usable);
}

// Blocking endpoints that people wait on (big listings, deletes) run on
// this many workers. One address may have a thousand requests waiting (a
// script fetching in parallel); past that it is told to come back.
constexpr std::size_t WORKERS = 8;
constexpr std::size_t WORK_WAITING_PER_CLIENT = 1024;
// Thumbnails and QR codes: background threads (they yield the cores to the
// listing workers and the loops), one per decode slot, so a picture waiting
// for its turn holds no thread and every decode stays within the budget. A
// grid asks for every tile in view at once: a few hundred may wait.
constexpr std::size_t PICTURE_WORKERS = static_cast<std::size_t>(ThumbnailLimits{}.decode_slots);
constexpr std::size_t PICTURES_WAITING_PER_CLIENT = 1024;
// ZIP building, on background threads: reads every member and compresses.
// Four at once, two per address, keep the disk and the cores busy while
// another visitor's archive still starts at once; the space they take is
// the archive budget's.
constexpr std::size_t ARCHIVE_WORKERS = 4;
constexpr std::size_t ARCHIVES_WAITING_PER_CLIENT = 8;
// Freed memory goes back to the system this often: after a burst the
// resident size falls back near idle within this time.
constexpr auto MEMORY_RETURN_EVERY = std::chrono::seconds(5);
// The hub gets this long to listen before the HTTP server starts, so that a
// page served at once finds its live link.
constexpr auto HUB_SETTLE = std::chrono::milliseconds(400);
// In secure mode the names and addresses the certificate must hold are
// looked at this often: a laptop that joins another network is served
// under its new address within this time, without a restart.
constexpr auto CERTIFICATE_CHECK_EVERY = std::chrono::seconds(5);

// The share folder behind its descriptor, for every request to resolve from.
// Throws std::system_error when the folder cannot be opened.
std::shared_ptr<const Share> open_share(const Config& config) {
    auto share = Share::open(config.share_dir.value_or(""));
    if (!share) throw std::system_error(share.error().code, std::generic_category(), describe(share.error()));
    return std::make_shared<const Share>(std::move(*share));
}

// Hands freed memory back to the system now and then, for as long as the loop runs.
boost::asio::awaitable<void> return_free_memory_now_and_then() {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    for (;;) {
        timer.expires_after(MEMORY_RETURN_EVERY);
        boost::system::error_code ec;
        co_await timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
        if (ec) co_return;
        platform::return_free_memory();
    }
}

// How the board shows texts typed on this computer.
constexpr std::string_view OWN_ADDRESS = "this computer";
constexpr std::string_view OWN_DEVICE = "Computer";

SiteAddress site_address(const Config& config) {
    return {lan_url(config), ws_url(config), get_web_meta(run_address(config))};
}

}  // namespace

Runtime::Runtime(std::unique_ptr<ServiceRegistrar> registrar)
    : names_(platform::computer_name(), platform::interface_addresses),
      registrar_(std::move(registrar)),
      ledger_(ledger_for(connection_descriptors(platform::raise_descriptor_limit()))),
      pool_(WORKERS, WORK_WAITING_PER_CLIENT),
      pictures_(PICTURE_WORKERS, PICTURES_WAITING_PER_CLIENT, FairWorkers::Priority::background),
      archives_(ARCHIVE_WORKERS, ARCHIVES_WAITING_PER_CLIENT, FairWorkers::Priority::background) {}

Runtime::Runtime() : Runtime(platform::system_registrar()) {}

Runtime::~Runtime() {
    shutdown();
    loops_.stop();
    pool_.stop();
    pictures_.stop();
    archives_.stop();
    // The servers outlive the loops (their queued work refers to them); the
    // listening sockets must not.
    if (http_) http_->release_listener();
    for (const auto& retired : retired_) retired->release_listener();
}

void Runtime::start_hub_once(int port) {
    if (hub_tried_) return;
    hub_tried_ = true;
    const std::string host = "0.0.0.0";
    try {
        // Every hub connection lives on the last loop; the first one accepts HTTP.
        hub_ = std::make_unique<Hub>(loops_.at(loops_.size() - 1), host, port, names_, ledger_, identity_,
                                     [this] { return board_.welcome(); });
    } catch (const boost::system::system_error& error) {
        log_line(LogStream::diagnostics, "WebSocket hub cannot listen on " + host + ":" + std::to_string(port) + ": " +
                                                 error.code().message());
    }
    boost::asio::co_spawn(loops_.at(0), return_free_memory_now_and_then(), boost::asio::detached);
    loops_.start();
    std::this_thread::sleep_for(HUB_SETTLE);
}

// The uploads of the share served before end with it; those of this one
// start with a fresh staging folder, swept for expiry on the first loop.
// Without them (the share's top cannot be written) the share is served
// all the same, and resumable uploads are refused.
void Runtime::start_uploads(const std::shared_ptr<const Share>& share) {
    if (uploads_) uploads_->close();
    uploads_.reset();
    auto opened = TusUploads::open(share, configured_upload_limits(), [] { return UploadClock::now(); });
    if (!opened) {
        log_line(LogStream::diagnostics, "Resumable uploads are off: " + describe(opened.error()));
        return;
    }
    uploads_ = std::move(*opened);
    boost::asio::co_spawn(loops_.at(0), sweep_expired_uploads(uploads_), boost::asio::detached);
}

// The TLS identity is made once and kept for every share served after;
// its certificate follows the addresses and names from then on.
void Runtime::start_secure_once(const Config& config) {
    if (!config.secure || identity_) return;
    identity_ = open_server_identity();
    refresh_certificate(*identity_, certificate_names(config, network_name()));
    boost::asio::co_spawn(loops_.at(0), keep_certificate_current(), boost::asio::detached);
}

boost::asio::awaitable<void> Runtime::keep_certificate_current() {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    for (;;) {
        timer.expires_after(CERTIFICATE_CHECK_EVERY);
        boost::system::error_code ec;
        co_await timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
        if (ec) co_return;
        Config current;
        std::string announced;
        {
            std::lock_guard lock(certificate_mutex_);
            current = certificate_config_;
            announced = certificate_network_name_;
        }
        refresh_certificate(*identity_, certificate_names(current, announced));
    }
}

void Runtime::start_servers(const Config& config) {
    auto share = open_share(config);
    {
        std::lock_guard lock(certificate_mutex_);
        certificate_config_ = config;
    }
    start_secure_once(config);
    start_hub_once(config.ws_port);
    start_uploads(share);
    RefreshSink& refresh = events();
    share_ = share;
    shown_ = std::make_shared<ShownAddress>(site_address(config));
    sessions_ = std::make_shared<Sessions>();
    admit_to_hub(config.access);
    EndpointServices services{std::move(share),    SiteSettings{config.pin, shown_, config.access},
                              pin_throttle_,       archive_budget_,
                              thumbnailer_,        refresh,
                              pool_,               pictures_,
                              archives_,           memory_,
                              ledger_,             names_,
                              uploads_,            board_,
                              post_rate_,          sessions_,
                              config.secure ? identity_ : nullptr};
    // A server shut down before may still have connections on the loops:
    // it is kept until they stop.
    if (http_) {
        http_->shutdown();
        retired_.push_back(std::move(http_));
    }
    http_ = std::make_unique<HttpServer>("0.0.0.0", config.http_port, std::move(services), loops_);
    http_->start();
    log_lines(LogStream::running, {"  \u2705 Razorezi running \u2192 " + lan_url(config),
                                   "  \U0001F4C1 Sharing : " + config.share_dir.value_or("")});
    announce(config);
    print_other_addresses(config);
    if (config.secure) {
        const std::string announced = network_name();
        {
            std::lock_guard lock(certificate_mutex_);
            certificate_network_name_ = announced;
        }
        refresh_certificate(*identity_, certificate_names(config, announced));
        print_secure_lines(*identity_, config);
    }
    log_line(LogStream::running, "  \U0001F6E1\uFE0F Access  : " + std::string(access_mode_name(config.access)) +
                                     " \u2014 " + std::string(access_mode_summary(config.access)));
}

// Only where other devices could reach the share: a computer without an
// address on a network (or a test's loopback-only namespace) announces
// nothing.
void Runtime::announce(const Config& config) {
    announcement_.reset();
    if (!registrar_ || config.lan_addresses.empty()) return;
    announcement_.emplace(*registrar_, platform::computer_name(), config.http_port);
    if (announcement_->result().announced()) names_.add_name(announcement_->result().host_name);
}

// Where visitors see nothing without a session (pin), or nothing of the
// share at all (dropbox), the live link is refused the same way: its
// refresh events would tell when the folder changes.
void Runtime::admit_to_hub(AccessMode mode) {
    if (!hub_) return;
    const auto sessions = sessions_;
    hub_->admission().set([mode, sessions](std::optional<std::string_view> cookie) {
        if (mode == AccessMode::dropbox) return false;
        if (mode != AccessMode::pin) return true;
        return cookie && cookie_holds_session(*cookie, *sessions);
    });
}

// The running line shows the chosen address; these follow it: the name on
// the network, then every other address with its interface.
void Runtime::print_other_addresses(const Config& config) const {
    std::vector<std::string> lines;
    if (const std::string name = network_name(); !name.empty())
        lines.push_back("  \U0001F3F7\uFE0F Name    : " + url_at(config, name));
    for (const auto& other : config.lan_addresses) {
        if (other.address == config.lan_ip) continue;
        lines.push_back("  \U0001F517 Also at : " + url_at(config, url_host(other.address)) + " (" +
                        other.interface_name + (other.virtual_adapter ? ", virtual or VPN adapter" : "") + ")");
    }
    if (!lines.empty()) log_lines(LogStream::running, lines);
}

RefreshSink& Runtime::events() { return hub_ ? static_cast<RefreshSink&>(*hub_) : no_refresh_; }

std::variant<BoardEntry, PostRefusal> Runtime::post_own_text(std::string text) {
    auto posted = board_.post(std::move(text), std::string(OWN_ADDRESS), std::string(OWN_DEVICE));
    if (const auto* entry = std::get_if<BoardEntry>(&posted)) events().send_event(text_added_event(*entry));
    return posted;
}

std::vector<std::string> Runtime::send_files(const std::vector<std::filesystem::path>& files, std::string& error) {
    std::vector<std::string> names;
    if (!share_) {
        error = "The share is not running";
        return names;
    }
    for (const auto& file : files) {
        const Placed placed = place_in_share(*share_, file);
        if (!placed.error.empty()) {
            if (error.empty()) error = placed.error;
            continue;
        }
        const SentFile sent = board_.record_sent_file(placed.name);
        events().send_event(file_sent_event(sent));
        names.push_back(sent.name);
    }
    if (!names.empty()) events().announce_refresh(REFRESH_UPLOAD);
    return names;
}

void Runtime::show_address(const Config& config) {
    {
        std::lock_guard lock(certificate_mutex_);
        certificate_config_ = config;
    }
    if (shown_) shown_->change(site_address(config));
}

std::string Runtime::network_name() const {
    return announcement_ ? announcement_->result().host_name : std::string();
}

void Runtime::shutdown() {
    if (http_) http_->shutdown();
    if (uploads_) uploads_->close();
    announcement_.reset();
}

}  // namespace razorezi
