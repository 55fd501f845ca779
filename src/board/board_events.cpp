/*
 * Builds the JSON texts about the board: the list reply and the events. entry_json and sent_json
 * each turn one record into an object, and the public functions wrap those objects and pass them
 * to write_json. It keeps no state, and the order of entries is the caller's, copied as given.
 */
#include "board/board_events.hpp"

#include <boost/json/array.hpp>

#include "text/json_writer.hpp"

namespace razorezi {

namespace {

boost::json::array entries_array(const std::vector<BoardEntry>& newest_first) {
    boost::json::array entries;
    entries.reserve(newest_first.size());
    for (const auto& entry : newest_first) entries.emplace_back(entry_json(entry));
    return entries;
}

// The link is worked out from the name each time, so a SentFile never has to store it.
boost::json::object sent_json(const SentFile& file) {
    return {{"name", file.name}, {"url", download_url(file.name)}, {"time", file.time}};
}

// Compares plain ASCII ranges, so the answer does not depend on the locale as isalnum's could.
bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

boost::json::object entry_json(const BoardEntry& entry) {
    return {{"id", entry.id}, {"text", entry.text}, {"from", entry.from}, {"device", entry.device}, {"time", entry.time}};
}

std::string entries_json(const std::vector<BoardEntry>& newest_first) {
    return write_json(boost::json::object{{"entries", entries_array(newest_first)}});
}

std::string text_added_event(const BoardEntry& entry) {
    return write_json(boost::json::object{{"event", "text-added"}, {"entry", entry_json(entry)}});
}

std::string text_removed_event(const std::vector<std::uint64_t>& ids) {
    boost::json::array list;
    for (const auto id : ids) list.emplace_back(id);
    return write_json(boost::json::object{{"event", "text-removed"}, {"ids", std::move(list)}});
}

std::string file_sent_event(const SentFile& file) {
    // The file's members are added beside "event" rather than nested under a key of their own,
    // unlike the entry in text_added_event.
    boost::json::object event{{"event", "file-sent"}};
    for (const auto& member : sent_json(file)) event.emplace(member.key(), member.value());
    return write_json(event);
}

std::string board_welcome_event(const std::vector<BoardEntry>& newest_first, const std::vector<SentFile>& sent) {
    boost::json::array files;
    for (const auto& file : sent) files.emplace_back(sent_json(file));
    return write_json(boost::json::object{
        {"event", "text-board"}, {"entries", entries_array(newest_first)}, {"sent", std::move(files)}});
}

// Works byte by byte, so a multi-byte character becomes several escapes: "a b" gives "/dl/a%20b"
// and "é" (C3 A9) gives "/dl/%C3%A9". A slash is escaped too, which keeps the name a single path
// segment.
std::string download_url(const std::string& name) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string url = "/dl/";
    for (const char c : name) {
        // char may be signed; without the cast a byte from 0x80 up could shift to a negative index
        // into HEX.
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            url += c;
        } else {
            url += '%';
            url += HEX[byte >> 4];
            url += HEX[byte & 0x0F];
        }
    }
    return url;
}

}  // namespace razorezi
