#pragma once

#include <string>

namespace razorezi::platform {

// The system's name, release and machine, as the About record shows them:
// "Linux 6.1.0-18-amd64 (x86_64)", "Windows 10.0.19045 (x86_64)".
std::string system_description();

}  // namespace razorezi::platform
