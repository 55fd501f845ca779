#pragma once

#include <string_view>

namespace razorezi {

inline constexpr std::string_view REFRESH_UPLOAD = R"({"event": "refresh", "reason": "upload"})";
inline constexpr std::string_view REFRESH_DELETE = R"({"event": "refresh", "reason": "delete"})";
inline constexpr std::string_view REFRESH_BULK_DELETE = R"({"event": "refresh", "reason": "bulk-delete"})";

// Where endpoints hand the refresh event after they changed the share.
class RefreshSink {
public:
    virtual ~RefreshSink() = default;
    // Returns at once and never blocks the caller; the reply never depends on it.
    virtual void announce_refresh(std::string_view message) = 0;
};

// For a process whose hub could not start: events go nowhere.
class NoRefresh final : public RefreshSink {
public:
    void announce_refresh(std::string_view) override {}
};

}  // namespace razorezi
