#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/json/object.hpp>

#include "board/board_entry.hpp"

namespace razorezi {

// The JSON form of an entry: {"id", "text", "from", "device", "time"}.
boost::json::object entry_json(const BoardEntry& entry);

// {"entries": [...]}, newest first: the reply of GET /api/text.
std::string entries_json(const std::vector<BoardEntry>& newest_first);

// Hub events, each one JSON text:
// {"event": "text-added", "entry": {...}}
std::string text_added_event(const BoardEntry& entry);
// {"event": "text-removed", "ids": [...]}: one entry deleted, or the board cleared.
std::string text_removed_event(const std::vector<std::uint64_t>& ids);
// {"event": "file-sent", "name": ..., "url": "/dl/...", "time": ...}
std::string file_sent_event(const SentFile& file);
// What a page gets as it joins the hub, in one message:
// {"event": "text-board", "entries": [...], "sent": [{"name", "url", "time"}, ...]}
std::string board_welcome_event(const std::vector<BoardEntry>& newest_first, const std::vector<SentFile>& sent);

// Where a file of the share's top folder is downloaded: "/dl/" and its name percent-encoded.
std::string download_url(const std::string& name);

}  // namespace razorezi
