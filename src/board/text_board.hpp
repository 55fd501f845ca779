#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "board/board_entry.hpp"

namespace razorezi {

struct BoardLimits {
    // One entry: a long note or a page of a document, far beyond a link or
    // a password, and small enough that every page can hold the board.
    std::size_t max_entry_bytes = 64 * 1024;
    // The board keeps the newest this many entries...
    std::size_t max_entries = 200;
    // ...and at most this many bytes of text among them; older ones go first.
    std::size_t max_total_bytes = 4 * 1024 * 1024;
    // A page opened this long after a file was sent still shows its notice.
    std::chrono::minutes sent_notice_for{10};
    // Sent files remembered for late pages at once (the newest ones).
    std::size_t max_sent_files = 100;
};

// Why a text was not put on the board.
enum class PostRefusal { empty, too_long, not_utf8 };

// The shared text board: entries newest first, bounded in count and bytes,
// in memory only (gone when the share stops), and the files the computer
// sent lately. Safe to share between threads.
class TextBoard {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit TextBoard(BoardLimits limits = {}, Clock clock = [] { return std::chrono::system_clock::now(); });
    TextBoard(const TextBoard&) = delete;
    TextBoard& operator=(const TextBoard&) = delete;

    // Puts a text on the board, dropping the oldest entries beyond the limits.
    std::variant<BoardEntry, PostRefusal> post(std::string text, std::string from, std::string device);
    // Whether an entry of that id was there (it is gone now).
    bool remove(std::uint64_t id);
    // Removes every entry; their ids, newest first.
    std::vector<std::uint64_t> clear();
    // The entries, newest first.
    std::vector<BoardEntry> entries() const;
    // Bytes of text held now.
    std::size_t total_bytes() const;

    // Notes a file the computer sent, for pages opened within sent_notice_for.
    SentFile record_sent_file(std::string name);
    // The files sent within sent_notice_for, oldest first.
    std::vector<SentFile> recent_sent_files() const;

    // What a page joining the hub is sent: the entries and the recent sent
    // files in one message (board_welcome_event), or null when there is
    // neither. One text is kept until the board changes, shared by every
    // page that joins meanwhile.
    std::shared_ptr<const std::string> welcome() const;

    const BoardLimits& limits() const { return limits_; }

private:
    void drop_beyond_limits();
    void forget_old_sent_files(std::chrono::system_clock::time_point now) const;
    std::int64_t seconds_now() const;

    const BoardLimits limits_;
    const Clock clock_;
    mutable std::mutex mutex_;
    std::deque<BoardEntry> entries_;  // oldest first
    std::size_t total_bytes_ = 0;
    std::uint64_t next_id_ = 1;
    mutable std::deque<std::pair<SentFile, std::chrono::system_clock::time_point>> sent_;  // oldest first
    mutable std::shared_ptr<const std::string> welcome_;  // null: to be written again
};

// Whether bytes are UTF-8 throughout (no overlong forms, surrogates or cut-off sequences).
bool is_valid_utf8(std::string_view bytes);

}  // namespace razorezi
