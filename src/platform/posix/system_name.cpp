/*
 * Joins uname's fields; when uname fails, the same shape comes back with its parts empty.
 */
#include "platform/system_name.hpp"

#include <sys/utsname.h>

namespace razorezi::platform {

std::string system_description() {
    utsname name{};
    if (::uname(&name) != 0) return "  ()";
    return std::string(name.sysname) + " " + name.release + " (" + name.machine + ")";
}

}  // namespace razorezi::platform
