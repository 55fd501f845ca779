// The streaming multipart reader: a body fed in random-sized chunks yields
// exactly the parts that one whole-buffer feed of the same body yields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "protocol/multipart_reader.hpp"

namespace {

struct Part {
    std::string filename;
    std::string content;
    bool ended = false;
    bool abandoned = false;
    bool operator==(const Part&) const = default;
};

// Records every part with its whole content; checks the call order.
class RecordingSink : public razorezi::PartSink {
public:
    void begin_part(const std::string& filename) override {
        if (open_) __builtin_trap();
        if (filename.empty()) __builtin_trap();
        parts.push_back({filename, "", false});
        open_ = true;
    }
    void part_data(std::string_view bytes) override {
        if (!open_) __builtin_trap();
        parts.back().content.append(bytes);
    }
    void end_part() override {
        if (!open_) __builtin_trap();
        parts.back().ended = true;
        open_ = false;
    }
    // How much of an abandoned part arrived depends on the chunks: only
    // that it was abandoned is compared.
    void abandon_part() override {
        if (!open_) __builtin_trap();
        parts.back().content.clear();
        parts.back().abandoned = true;
        open_ = false;
    }
    bool open() const { return open_; }

    std::vector<Part> parts;

private:
    bool open_ = false;
};

std::vector<Part> read_whole(std::string_view boundary, std::string_view body) {
    RecordingSink sink;
    razorezi::MultipartReader reader(boundary, sink);
    reader.feed(body);
    reader.finish();
    if (sink.open()) __builtin_trap();
    return std::move(sink.parts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string boundary = input.ConsumeRandomLengthString(70);
    if (boundary.empty()) return 0;
    const auto seed = input.ConsumeIntegral<std::uint32_t>();
    const std::string body = input.ConsumeRemainingBytesAsString();

    const std::vector<Part> whole = read_whole(boundary, body);

    // Chunk sizes from a small generator seeded by the input, so that the
    // body bytes themselves stay free for the fuzzer to shape.
    RecordingSink sink;
    razorezi::MultipartReader reader(boundary, sink);
    std::uint32_t state = seed | 1;
    for (std::size_t at = 0; at < body.size();) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const std::size_t limit = (state & 0x100) ? 4 : 64;
        const std::size_t length = std::min<std::size_t>(body.size() - at, state % limit);
        reader.feed(std::string_view(body).substr(at, length));
        at += length;
    }
    reader.finish();
    if (sink.open()) __builtin_trap();
    if (sink.parts != whole) __builtin_trap();
    return 0;
}
