#pragma once

#include <string_view>

namespace razorezi {

inline constexpr std::string_view REFRESH_UPLOAD = R"({"event": "refresh", "reason": "upload"})";
inline constexpr std::string_view REFRESH_DELETE = R"({"event": "refresh", "reason": "delete"})";
inline constexpr std::string_view REFRESH_BULK_DELETE = R"({"event": "refresh", "reason": "bulk-delete"})";
inline constexpr std::string_view REFRESH_MKDIR = R"({"event": "refresh", "reason": "mkdir"})";
inline constexpr std::string_view REFRESH_RENAME = R"({"event": "refresh", "reason": "rename"})";
inline constexpr std::string_view REFRESH_MOVE = R"({"event": "refresh", "reason": "move"})";

// Where endpoints hand the refresh event after they changed the share.
class RefreshSink {
public:
    virtual ~RefreshSink() = default;
    // Returns at once and never blocks the caller; the reply never depends on it.
    virtual void announce_refresh(std::string_view message) = 0;
    // Sends an event that carries content (a text, a file sent from the
    // computer) to every page as it is: never merged with another, unlike
    // refresh events, which only say "look again".
    virtual void send_event(std::string_view message) = 0;
};

// For a process whose hub could not start: events go nowhere.
class NoRefresh final : public RefreshSink {
public:
    void announce_refresh(std::string_view) override {}
    void send_event(std::string_view) override {}
};

}  // namespace razorezi
