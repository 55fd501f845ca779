#pragma once

// What a file is to the operating system: a descriptor on POSIX systems, a
// HANDLE on Windows. Code above the platform layer only passes it on.
#if defined(_WIN32)
#include "platform/native/win_file.hpp"
#else
#include "platform/native/posix_file.hpp"
#endif
