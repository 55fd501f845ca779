#pragma once

#include <sys/stat.h>

#include "platform/entry_status.hpp"

namespace razorezi::platform {

// What a stat call reported, as the share sees it.
EntryStatus status_from_stat(const struct stat& st);

}  // namespace razorezi::platform
