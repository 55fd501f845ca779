/*
 * Keeps one running total of the bytes that temporary archives may take and lends out shares of
 * it. reserve() checks a request against both limits and adds its space to the total; the
 * Reservation it returns carries that figure and subtracts it again, in part through shrink_to()
 * and finally through release(). Budget and reservations reach the total through one shared
 * ledger, whose mutex guards each read and change of it.
 */
#include "archive/archive_budget.hpp"

#include <mutex>
#include <utility>

#include "text/human_size.hpp"

namespace razorezi {

struct ArchiveBudget::Ledger {
    std::mutex mutex;
    std::uint64_t in_use = 0;

    void give_back(std::uint64_t bytes) {
        const std::lock_guard lock(mutex);
        in_use -= bytes;
    }
};

namespace {

ArchiveRefusal too_large(std::string detail) { return {413, "Selection too large", 0, std::move(detail)}; }

ArchiveRefusal space_taken(std::uint64_t space, std::uint64_t in_use, std::uint64_t limit) {
    return {503, "Too many archives in progress, try again later", ArchiveBudget::RETRY_AFTER_SECONDS,
            "an archive of up to " + human_size(space) + " does not fit beside the " + human_size(in_use) +
                " of archives in progress (" + human_size(limit) + " at most)"};
}

}  // namespace

ArchiveBudget::ArchiveBudget(Limits limits) : limits_(limits), ledger_(std::make_shared<Ledger>()) {}

std::variant<ArchiveBudget::Reservation, ArchiveRefusal> ArchiveBudget::reserve(std::uint64_t input,
                                                                                std::uint64_t space) {
    if (input > limits_.per_archive)
        return too_large("selection of " + human_size(input) + " is over the " + human_size(limits_.per_archive) +
                         " one archive may hold");
    // Alone it could never fit: waiting would not help.
    if (space > limits_.all_archives)
        return too_large("an archive of up to " + human_size(space) + " is over the " +
                         human_size(limits_.all_archives) + " all archives may take");
    const std::lock_guard lock(ledger_->mutex);
    // The subtraction cannot wrap, since in_use never passes the limit. With a limit of 33 GiB and
    // 20 GiB in use, 13 GiB still fits and one byte more is refused.
    if (space > limits_.all_archives - ledger_->in_use) return space_taken(space, ledger_->in_use, limits_.all_archives);
    ledger_->in_use += space;
    return Reservation(ledger_, space);
}

std::uint64_t ArchiveBudget::in_use() const {
    const std::lock_guard lock(ledger_->mutex);
    return ledger_->in_use;
}

ArchiveBudget::Reservation::Reservation(std::shared_ptr<Ledger> ledger, std::uint64_t bytes)
    : ledger_(std::move(ledger)), bytes_(bytes) {}

ArchiveBudget::Reservation::Reservation(Reservation&& other) noexcept
    : ledger_(std::move(other.ledger_)), bytes_(std::exchange(other.bytes_, 0)) {}

ArchiveBudget::Reservation& ArchiveBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        // The share held so far goes back first, or overwriting ledger_ and bytes_ would leave it
        // counted for good.
        release();
        ledger_ = std::move(other.ledger_);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

ArchiveBudget::Reservation::~Reservation() { release(); }

void ArchiveBudget::Reservation::shrink_to(std::uint64_t bytes) {
    if (!ledger_ || bytes >= bytes_) return;
    ledger_->give_back(bytes_ - bytes);
    bytes_ = bytes;
}

void ArchiveBudget::Reservation::release() {
    // A null ledger marks a share that was moved from or already released, so nothing is given
    // back twice.
    if (ledger_) ledger_->give_back(bytes_);
    ledger_.reset();
    bytes_ = 0;
}

}  // namespace razorezi
