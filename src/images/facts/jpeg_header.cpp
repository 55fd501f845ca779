#include "images/facts/jpeg_header.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "images/facts/byte_order.hpp"

namespace razorezi {

namespace {

// Real files have a dozen segments before their first scan; thousands are an
// attack on the parser, not a photo.
constexpr int MAX_SEGMENTS = 4096;
// The decoder skips stray bytes between segments; so do we, this far.
constexpr std::size_t MAX_STRAY_BYTES = 64 * 1024;
constexpr std::uint64_t COEFFICIENT_BLOCK_BYTES = 64 * 2;
// Encoders write 10 scans (libjpeg's progressive script) to about 20
// (mozjpeg's optimised scans); the format allows any number, and every scan
// is one more pass of the decoder over all coefficients: 1,000 scans of
// nothing but end-of-band runs took 8 s to decode.
constexpr int MAX_SCANS = 64;
// The entropy-coded data is searched for markers this much at a time.
constexpr std::size_t SCAN_SEARCH_CHUNK = 64 * 1024;

bool is_restart_marker(unsigned code) { return code >= 0xD0 && code <= 0xD7; }

// The scans of an image, counted from the first one's data at `at` up to
// the end of the image, or until past `limit`. Segments between scans
// (tables) are skipped by their length; stuffed zeros, fill bytes and
// restart markers belong to the data.
int count_scans(const ByteSource& source, std::uint64_t at, int limit) {
    int scans = 1;
    while (scans <= limit) {
        const std::string chunk = source.read(at, SCAN_SEARCH_CHUNK);
        if (chunk.size() < 2) return scans;
        std::size_t i = 0;
        for (; i + 1 < chunk.size(); ++i) {
            if (byte_at(chunk, i) != 0xFF) continue;
            const unsigned code = byte_at(chunk, i + 1);
            if (code == 0x00 || code == 0xFF || is_restart_marker(code)) continue;
            break;
        }
        if (i + 1 >= chunk.size()) {
            at += chunk.size() - 1;  // keep a last 0xFF with the code after it
            continue;
        }
        const unsigned code = byte_at(chunk, i + 1);
        if (code == 0xD9) return scans;
        if (code == 0xDA) ++scans;
        const std::uint64_t segment = at + i + 2;
        const std::string length = source.read(segment, 2);
        if (length.size() < 2) return scans;
        at = segment + std::max<std::uint32_t>(be16(length, 0), 2);
    }
    return scans;
}

struct Component {
    int h = 1;
    int v = 1;
};

struct Frame {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool progressive = false;
    std::vector<Component> components;
};

bool is_frame_marker(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
bool is_progressive_marker(unsigned marker) {
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}
bool is_metadata_marker(unsigned marker) { return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE; }
bool is_standalone_marker(unsigned marker) {
    return marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7);
}

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("corrupt JPEG header: ") + what); }

Frame parse_frame(std::string_view payload, unsigned marker) {
    if (payload.size() < 6) fail("short frame header");
    Frame frame;
    frame.height = be16(payload, 1);
    frame.width = be16(payload, 3);
    frame.progressive = is_progressive_marker(marker);
    const unsigned count = byte_at(payload, 5);
    if (count == 0 || payload.size() < 6 + 3 * std::size_t{count}) fail("short component list");
    for (unsigned i = 0; i < count; ++i) {
        const unsigned sampling = byte_at(payload, 6 + 3 * i + 1);
        const Component component{static_cast<int>(sampling >> 4), static_cast<int>(sampling & 0x0F)};
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4) fail("bad sampling factor");
        frame.components.push_back(component);
    }
    if (frame.height == 0) fail("height defined later in the file");
    return frame;
}

// The decoder's whole-image coefficient buffer: per component, its blocks
// rounded up to whole MCUs.
std::uint64_t coefficient_bytes(const Frame& frame) {
    int max_h = 1;
    int max_v = 1;
    for (const Component& c : frame.components) {
        max_h = std::max(max_h, c.h);
        max_v = std::max(max_v, c.v);
    }
    const auto ceil_div = [](std::int64_t a, std::int64_t b) { return (a + b - 1) / b; };
    std::uint64_t total = 0;
    for (const Component& c : frame.components) {
        const std::int64_t blocks_wide = ceil_div(ceil_div(frame.width * c.h, 8 * max_h), c.h) * c.h;
        const std::int64_t blocks_high = ceil_div(ceil_div(frame.height * c.v, 8 * max_v), c.v) * c.v;
        total += static_cast<std::uint64_t>(blocks_wide * blocks_high) * COEFFICIENT_BLOCK_BYTES;
    }
    return total;
}

// Walks from one segment to the next; stops at the first scan.
class MarkerWalk {
public:
    explicit MarkerWalk(const ByteSource& source) : source_(source) {}

    ImageFacts run() {
        for (int i = 0; i < MAX_SEGMENTS; ++i) {
            const unsigned marker = next_marker();
            if (is_standalone_marker(marker)) continue;
            if (marker == 0xD9) fail("no image data");
            const std::string length_bytes = read_exact(source_, at_, 2);
            const std::uint32_t length = be16(length_bytes, 0);
            if (length < 2) fail("bad segment length");
            const std::uint64_t payload_at = at_ + 2;
            at_ += length;
            if (marker == 0xDA) return first_scan(read_exact(source_, payload_at, 1));
            if (is_frame_marker(marker) && !frame_)
                frame_ = parse_frame(read_exact(source_, payload_at, length - 2), marker);
            if (is_metadata_marker(marker)) metadata_bytes_ += length;
        }
        fail("too many segments");
    }

private:
    // The marker code at the current position, after any stray and fill bytes.
    unsigned next_marker() {
        const std::uint64_t start = at_;
        for (;;) {
            if (at_ - start > MAX_STRAY_BYTES) fail("no marker where one was due");
            const std::string chunk = source_.read(at_, 512);
            if (chunk.size() < 2) fail("ends before its first scan");
            std::size_t i = 0;
            while (i < chunk.size() && byte_at(chunk, i) != 0xFF) ++i;
            while (i < chunk.size() && byte_at(chunk, i) == 0xFF) ++i;
            if (i < chunk.size() && i > 0 && byte_at(chunk, i - 1) == 0xFF) {
                at_ += i + 1;
                if (byte_at(chunk, i) != 0x00) return byte_at(chunk, i);
                continue;  // a stuffed zero is stray data, not a marker
            }
            at_ += chunk.size();
            if (byte_at(chunk, chunk.size() - 1) == 0xFF) --at_;  // keep the 0xFF with the code after it
        }
    }

    ImageFacts first_scan(std::string_view scan_head) const {
        if (!frame_) fail("scan before any frame");
        const bool one_scan = !frame_->progressive && byte_at(scan_head, 0) >= frame_->components.size();
        if (!one_scan && count_scans(source_, at_, MAX_SCANS) > MAX_SCANS) fail("too many scans");
        ImageFacts facts;
        facts.width = frame_->width;
        facts.height = frame_->height;
        facts.bytes_per_pixel = static_cast<int>(frame_->components.size());
        facts.shrinks_on_load = true;
        facts.whole_image = true;
        facts.fixed_bytes = metadata_bytes_ + (one_scan ? 0 : coefficient_bytes(*frame_));
        return facts;
    }

    const ByteSource& source_;
    std::uint64_t at_ = 2;  // after the start-of-image marker
    std::optional<Frame> frame_;
    std::uint64_t metadata_bytes_ = 0;
};

}  // namespace

ImageFacts read_jpeg_facts(const ByteSource& source) { return MarkerWalk(source).run(); }

}  // namespace razorezi
