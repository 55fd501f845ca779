// JSON body intake of the delete endpoints: decoded text is valid UTF-8,
// parsing never throws, and the members the endpoints read come out as text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/json_body.hpp"
#include "protocol/query.hpp"

namespace {

bool is_valid_utf8(const std::string& text) { return razorezi::sanitize_utf8(text) == text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    // UTF-8 text comes back unchecked (the parser validates it); decoded
    // UTF-16 and UTF-32 never yield invalid UTF-8.
    const auto text = razorezi::json_body_text(body);
    if (text && *text != std::string_view(body).substr(body.starts_with("\xEF\xBB\xBF") ? 3 : 0) &&
        !is_valid_utf8(*text)) {
        __builtin_trap();
    }

    const auto value = razorezi::parse_json_body(body);
    if (!value) return 0;
    if (!text) __builtin_trap();  // parsed though its text was refused
    if (!value->is_object()) return 0;

    // Every member reads as text: a string as itself, an integer as its
    // digits, anything else as "".
    const auto& object = value->get_object();
    for (const auto& member : object) {
        const std::string read = razorezi::member_text(object, member.key());
        if (!is_valid_utf8(read)) __builtin_trap();
        if (!object.contains(member.key())) __builtin_trap();
        const auto& first = object.at(member.key());  // duplicates: the one if_contains finds
        if (first.is_string() && read != first.get_string()) __builtin_trap();
        if (first.is_int64() && read != std::to_string(first.get_int64())) __builtin_trap();
        if (!first.is_string() && !first.is_number() && !read.empty()) __builtin_trap();
        if (first.is_double() && !read.empty()) __builtin_trap();
    }
    if (const auto* paths = object.if_contains("paths"); paths && paths->is_array()) {
        for (const auto& entry : paths->get_array()) {
            if (entry.is_string() && !is_valid_utf8(std::string(entry.get_string()))) __builtin_trap();
        }
    }
    return 0;
}
