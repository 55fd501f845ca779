/*
 * Keeps the board's texts and the notices of sent files in two deques, oldest at the front, so
 * trimming pops the front and readers copy the entries in reverse. A single mutex guards both,
 * along with the byte count and the cached welcome text. Whatever changes either deque must reset
 * that cache before unlocking, or joining pages would get an outdated board.
 */
#include "board/text_board.hpp"

#include <algorithm>

#include "board/board_events.hpp"
#include "text/utf8.hpp"

namespace razorezi {

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code_point = 0;
        const std::size_t length = decode_utf8_at(bytes, at, code_point);
        // A length of 0 marks a bad sequence; going on would also leave `at` in place and loop
        // forever.
        if (length == 0) return false;
        at += length;
    }
    return true;
}

TextBoard::TextBoard(BoardLimits limits, Clock clock) : limits_(limits), clock_(std::move(clock)) {}

std::int64_t TextBoard::seconds_now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
}

std::variant<BoardEntry, PostRefusal> TextBoard::post(std::string text, std::string from, std::string device) {
    // The size is checked before the UTF-8 scan, so the scan never runs over more than
    // max_entry_bytes.
    if (text.empty()) return PostRefusal::empty;
    if (text.size() > limits_.max_entry_bytes) return PostRefusal::too_long;
    if (!is_valid_utf8(text)) return PostRefusal::not_utf8;
    const std::int64_t time = seconds_now();
    const std::lock_guard lock(mutex_);
    // The id is taken under the lock, so ids rise in the same order as the deque. clear leaves
    // next_id_ alone, so an id is not used again.
    BoardEntry entry{next_id_++, std::move(text), std::move(from), std::move(device), time};
    total_bytes_ += entry.text.size();
    // A copy is stored because the entry is also returned, and trimming may drop the stored one.
    entries_.push_back(entry);
    drop_beyond_limits();
    welcome_.reset();
    return entry;
}

// The caller holds mutex_. total_bytes_ counts only the text, not sender or device. With a limit
// of 200 entries, the 201st post removes the oldest one.
void TextBoard::drop_beyond_limits() {
    while (!entries_.empty() && (entries_.size() > limits_.max_entries || total_bytes_ > limits_.max_total_bytes)) {
        total_bytes_ -= entries_.front().text.size();
        entries_.pop_front();
    }
}

bool TextBoard::remove(std::uint64_t id) {
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.id == id; });
    if (found == entries_.end()) return false;
    total_bytes_ -= found->text.size();
    entries_.erase(found);
    welcome_.reset();
    return true;
}

std::vector<std::uint64_t> TextBoard::clear() {
    const std::lock_guard lock(mutex_);
    std::vector<std::uint64_t> ids;
    ids.reserve(entries_.size());
    // The ids are gathered before the entries are destroyed.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) ids.push_back(it->id);
    entries_.clear();
    // clear alone may keep the deque's memory; this asks for it back.
    entries_.shrink_to_fit();
    total_bytes_ = 0;
    welcome_.reset();
    return ids;
}

std::vector<BoardEntry> TextBoard::entries() const {
    const std::lock_guard lock(mutex_);
    return {entries_.rbegin(), entries_.rend()};
}

std::size_t TextBoard::total_bytes() const {
    const std::lock_guard lock(mutex_);
    return total_bytes_;
}

SentFile TextBoard::record_sent_file(std::string name) {
    const auto now = clock_();
    SentFile file{std::move(name), seconds_now()};
    const std::lock_guard lock(mutex_);
    // The exact time point is stored beside the whole seconds the page sees, and expiry is
    // measured from it. A name sent twice gets two notices.
    sent_.emplace_back(file, now);
    while (sent_.size() > limits_.max_sent_files) sent_.pop_front();
    welcome_.reset();
    return file;
}

// The caller holds mutex_. It runs from const readers, which is why sent_ and welcome_ are
// mutable. The scan stops at the first notice still young enough; with the default of 10 minutes,
// one exactly 10 minutes old is dropped.
void TextBoard::forget_old_sent_files(std::chrono::system_clock::time_point now) const {
    bool forgot = false;
    while (!sent_.empty() && now - sent_.front().second >= limits_.sent_notice_for) {
        sent_.pop_front();
        forgot = true;
    }
    if (forgot) welcome_.reset();
}

std::vector<SentFile> TextBoard::recent_sent_files() const {
    const auto now = clock_();
    const std::lock_guard lock(mutex_);
    forget_old_sent_files(now);
    std::vector<SentFile> files;
    for (const auto& [file, at] : sent_) files.push_back(file);
    return files;
}

std::shared_ptr<const std::string> TextBoard::welcome() const {
    const auto now = clock_();
    const std::lock_guard lock(mutex_);
    // Must come before the cache is looked at: a notice that has just expired resets welcome_,
    // which would otherwise still mention it.
    forget_old_sent_files(now);
    if (entries_.empty() && sent_.empty()) return nullptr;
    if (!welcome_) {
        std::vector<SentFile> files;
        for (const auto& [file, at] : sent_) files.push_back(file);
        welcome_ = std::make_shared<const std::string>(
            board_welcome_event(std::vector<BoardEntry>(entries_.rbegin(), entries_.rend()), files));
    }
    // Callers share ownership, so a text being sent survives a later reset of welcome_; the reset
    // only makes the next call write a new one.
    return welcome_;
}

}  // namespace razorezi
