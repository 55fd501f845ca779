// Request-target path extraction and form/percent decoding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/json_writer.hpp"
#include "protocol/query.hpp"

namespace {

// sanitize_utf8 leaves valid text alone, so a difference after the call marks the text as invalid.
bool is_valid_utf8(const std::string& text) { return razorezi::sanitize_utf8(text) == text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        const razorezi::TargetParts parts = razorezi::split_target(input);
        if (parts.path.size() + parts.query.size() > input.size()) __builtin_trap();
    } catch (const razorezi::BadTargetHost&) {
    }
    const std::string decoded = razorezi::percent_decode(input);
    if (!is_valid_utf8(decoded)) __builtin_trap();
    for (const auto& [name, value] : razorezi::parse_query(input)) {
        // A pair without a value must already have been dropped by parse_query, while an empty
        // name is accepted here.
        if (value.empty() || !is_valid_utf8(name) || !is_valid_utf8(value)) __builtin_trap();
        const std::string json = razorezi::write_json(boost::json::string(value));
        for (char c : json) {
            // The JSON has to stay within printable ASCII, 0x20 to 0x7E, so an é in the value must
            // appear as an escape and not as the bytes C3 A9.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) __builtin_trap();
        }
    }
    return 0;
}
