#include "board/device_name.hpp"

#include <array>
#include <utility>

namespace razorezi {

namespace {

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

struct DeviceRule {
    std::string_view marker;
    std::string_view name;
};

// Tried in order: the phone and tablet systems name the desktop ones too
// ("Android ... Linux", "iPhone ... like Mac OS X"), so they come first.
constexpr std::array<DeviceRule, 8> RULES = {{
    {"iPhone", "iPhone"},
    {"iPad", "iPad"},
    {"iPod", "iPod"},
    {"CrOS", "Chromebook"},
    {"Windows", "Windows PC"},
    {"Macintosh", "Mac"},
    {"Mac OS X", "Mac"},
    {"Linux", "Linux PC"},
}};

}  // namespace

std::string device_name(std::string_view user_agent) {
    // Android phones say "Mobile"; Android tablets leave it out.
    if (has(user_agent, "Android")) return has(user_agent, "Mobile") ? "Android phone" : "Android tablet";
    for (const auto& rule : RULES) {
        if (has(user_agent, rule.marker)) return std::string(rule.name);
    }
    return "";
}

}  // namespace razorezi
