// sanitize_filename: the stored name is never empty, holds none of
// \ / : * ? " < > | or NUL, neither begins nor ends with "." or " ", and a
// second pass leaves it unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "share/share_path.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::string stored = razorezi::sanitize_filename(name);
    if (stored.empty()) __builtin_trap();
    if (stored.find_first_of(std::string_view("\\/:*?\"<>|\0", 10)) != std::string::npos) __builtin_trap();
    for (const char edge : {stored.front(), stored.back()}) {
        if (edge == '.' || edge == ' ') __builtin_trap();
    }
    if (stored.size() > size && stored != "file") __builtin_trap();
    if (razorezi::sanitize_filename(stored) != stored) __builtin_trap();
    return 0;
}
