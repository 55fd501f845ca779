/*
 * Turns the file name a client sends into storage names by plain string work; only the stamp of
 * the current time needs the clock. The stamp goes in front of the first component and a clash
 * counter in front of the final one.
 */
#include "uploads/upload_names.hpp"

#include <cstdio>

#include "platform/clock.hpp"
#include "share/share_path.hpp"

namespace razorezi {

std::string upload_time_stamp(const std::tm& local) {
    // Room for six fields of any int the format could meet (a date has 16
    // characters), so that no stamp is ever cut short.
    char text[6 * 12 + 8];
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 are written as 202501.
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d_", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string upload_time_stamp_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    platform::local_time(now, local);
    return upload_time_stamp(local);
}

std::vector<std::string> storage_components(std::string_view sent_name, std::string_view stamp) {
    std::vector<std::string> components;
    std::size_t begin = 0;
    for (;;) {
        const auto end = sent_name.find_first_of("/\\", begin);
        // For the last piece end is npos, and substr cuts the oversized length down to what is
        // left.
        components.push_back(sanitize_filename(sent_name.substr(begin, end - begin)));
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    // There is a first component even for an empty name, since the loop adds one before it looks
    // for the end. A name without separators gets the stamp on the file name itself.
    components.front().insert(0, stamp);
    return components;
}

std::string collision_name(std::string_view final_component, unsigned long counter) {
    return std::to_string(counter) + "_" + std::string(final_component);
}

std::string_view strip_folder_prefix(std::string_view sent_name, std::string_view folder) {
    while (folder.ends_with('/')) folder.remove_suffix(1);
    if (folder.empty()) return sent_name;
    // The slash must follow directly: with folder "pics", "pics/a.jpg" becomes "a.jpg" but
    // "pics2/a.jpg" stays whole. The size test keeps the index inside the name.
    if (sent_name.size() > folder.size() && sent_name.starts_with(folder) && sent_name[folder.size()] == '/') {
        sent_name.remove_prefix(folder.size() + 1);
    }
    return sent_name;
}

std::string join_components(const std::vector<std::string>& components) {
    std::string joined;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) joined += '/';
        joined += components[i];
    }
    return joined;
}

}  // namespace razorezi
