#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace razorezi {

// Why an archive is not built, with the reply that tells the client so.
struct ArchiveRefusal {
    unsigned status = 0;       // 413: this selection can never fit; 503: the space is taken for now
    std::string message;       // the reply's {"error": message}
    unsigned retry_after = 0;  // seconds for a "Retry-After" header; 0: none
    std::string detail;        // the figures, for the console
};

// The temporary-folder space that archives may take, shared by every
// request of one server: whoever owns the server owns one budget and hands
// it to the bulk download. Thread-safe.
//
// An archive first reserves the most its file can grow to (judged from the
// sizes of its members before packing), keeps what it really took once it
// is finished, and gives that back when its file is gone. A selection
// whose members add up to more than one archive may hold is refused for
// good; one that does not fit beside the archives in progress or still
// being sent is refused for now.
class ArchiveBudget {
public:
    struct Limits {
        std::uint64_t per_archive = 0;   // the most the members of one archive may add up to
        std::uint64_t all_archives = 0;  // the most all temporary archives may take at once
    };
    // 16 GiB per archive: beyond any phone's or laptop's batch over Wi-Fi
    // (about 15 minutes at 20 MB/s, hours at 2 MB/s). 33 GiB at once: two
    // archives of the largest kind with their framing (1/256 of the
    // content), or many ordinary ones.
    static constexpr Limits PRODUCTION_LIMITS{std::uint64_t{16} << 30, std::uint64_t{33} << 30};
    // Suggested wait after a refusal for now: replies in progress take a while to end.
    static constexpr unsigned RETRY_AFTER_SECONDS = 30;

    class Reservation;

    explicit ArchiveBudget(Limits limits = PRODUCTION_LIMITS);
    ArchiveBudget(const ArchiveBudget&) = delete;
    ArchiveBudget& operator=(const ArchiveBudget&) = delete;

    // Room for an archive whose members add up to `input` bytes and whose
    // file may take up to `space` bytes, or why there is none.
    std::variant<Reservation, ArchiveRefusal> reserve(std::uint64_t input, std::uint64_t space);

    const Limits& limits() const { return limits_; }
    // Bytes held by reservations now.
    std::uint64_t in_use() const;

private:
    struct Ledger;
    Limits limits_;
    // Shared with every reservation, so that a reservation outliving the
    // budget (a reply still being sent at shut-down) stays valid.
    std::shared_ptr<Ledger> ledger_;
};

// A share of the budget, given back when dropped. Move-only.
class ArchiveBudget::Reservation {
public:
    Reservation(Reservation&& other) noexcept;
    Reservation& operator=(Reservation&& other) noexcept;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    ~Reservation();

    std::uint64_t bytes() const { return bytes_; }
    // Gives back all but `bytes` (what the archive really took); never grows.
    void shrink_to(std::uint64_t bytes);

private:
    friend class ArchiveBudget;
    Reservation(std::shared_ptr<Ledger> ledger, std::uint64_t bytes);
    void release();

    std::shared_ptr<Ledger> ledger_;
    std::uint64_t bytes_ = 0;
};

}  // namespace razorezi
