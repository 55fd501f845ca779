#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/entry_status.hpp"

namespace razorezi::platform {

// A FILETIME's ticks as nanoseconds since 1970.
std::int64_t unix_ns_of(std::int64_t file_time);

// Whether a reparse tag makes a link (symbolic link, junction).
bool is_link_tag(DWORD tag);

// The kind that attributes (and a reparse tag, 0 when unknown) give.
EntryKind kind_of(DWORD attributes, DWORD reparse_tag);

}  // namespace razorezi::platform
