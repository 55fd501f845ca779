#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace razorezi {

// "YYYYMMDD_HHMMSS_" for a local time, e.g. "20250131_090507_".
std::string upload_time_stamp(const std::tm& local);
// The stamp of the local clock now.
std::string upload_time_stamp_now();

// The storage components of a sent file name: cut at every "/" and "\"
// (empty components stay), each one made safe by sanitize_filename, the time
// stamp put in front of the first.
std::vector<std::string> storage_components(std::string_view sent_name, std::string_view stamp);

// The name tried after `counter` clashes: "1_a.jpg", "2_a.jpg", ...
std::string collision_name(std::string_view final_component, unsigned long counter);

// A part name sent from a page with `folder` open begins with that folder's
// path and "/": that prefix is removed. Other names are returned unchanged.
std::string_view strip_folder_prefix(std::string_view sent_name, std::string_view folder);

// The components joined with "/", as listed in the reply.
std::string join_components(const std::vector<std::string>& components);

}  // namespace razorezi
