#include "images/bmp/bmp_rle.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "images/facts/byte_order.hpp"

namespace razorezi {

namespace {

// The codes after a zero count byte.
constexpr unsigned END_OF_LINE = 0;
constexpr unsigned END_OF_BITMAP = 1;
constexpr unsigned DELTA = 2;
// Commands between looks at the clock: each paints at most one row, so
// this many stay far below a millisecond while a look costs tens of
// nanoseconds.
constexpr unsigned COMMANDS_PER_TIME_CHECK = 1024;

// Reads an RLE stream and paints the canvas, one command at a time.
class RleReader {
public:
    RleReader(std::string_view data, int bits, const BmpPalette& palette, BmpCanvas& canvas,
              const DecodeTimeLimit& limit)
        : data_(data), bits_(bits), palette_(palette), canvas_(canvas), limit_(limit) {}

    void run() {
        for (unsigned command = 0; row_ < canvas_.height(); ++command) {
            if (command % COMMANDS_PER_TIME_CHECK == 0) limit_.check();
            const unsigned count = next();
            const unsigned code = next();
            if (count > 0) {
                repeat(count, code);
            } else if (code == END_OF_LINE) {
                x_ = 0;
                ++row_;
            } else if (code == END_OF_BITMAP) {
                return;
            } else if (code == DELTA) {
                const unsigned right = next();
                move(right, next());
            } else {
                literal(code);
            }
        }
    }

private:
    unsigned next() {
        if (at_ >= data_.size()) throw std::runtime_error("BMP pixel data cut short");
        return byte_at(data_, at_++);
    }

    // Pixel `i` of a run whose indices are packed in `byte` (RLE4 alternates two).
    unsigned packed_index(unsigned byte, unsigned i) const {
        if (bits_ == 8) return byte;
        // Byte 0xA3 in RLE4 gives the indices 10, 3, 10, 3 and so on, high half first.
        return i % 2 == 0 ? byte >> 4 : byte & 0x0F;
    }

    void paint(unsigned index) {
        if (x_ < canvas_.width()) canvas_.put(x_, row_, palette_[index]);
        // The column stops at the width, so pixels past the right edge are dropped and do not wrap
        // into the next row.
        x_ = std::min(x_ + 1, canvas_.width());
    }

    void repeat(unsigned count, unsigned byte) {
        for (unsigned i = 0; i < count && x_ < canvas_.width(); ++i) paint(packed_index(byte, i));
    }

    // `count` indices stored as they are, padded to an even number of bytes.
    void literal(unsigned count) {
        // Five RLE4 indices take (5 + 1) / 2 = 3 bytes, so one padding byte follows; four take 2
        // bytes and need none.
        const std::size_t bytes = bits_ == 8 ? count : (count + 1) / 2;
        unsigned byte = 0;
        // Unlike repeat(), this loop goes on past the right edge, since the clipped indices must
        // still be consumed for the next command to start at the right byte.
        for (unsigned i = 0; i < count; ++i) {
            if (bits_ == 8 || i % 2 == 0) byte = next();
            paint(packed_index(byte, i));
        }
        if (bytes % 2 != 0) next();
    }

    void move(unsigned right, unsigned down) {
        // Clamping keeps the cursor in range: a column at the width paints nothing, and a row at
        // the height ends run().
        x_ = std::min(x_ + static_cast<int>(right), canvas_.width());
        row_ = std::min(row_ + static_cast<int>(down), canvas_.height());
    }

    std::string_view data_;
    std::size_t at_ = 0;
    int bits_;
    const BmpPalette& palette_;
    BmpCanvas& canvas_;
    const DecodeTimeLimit& limit_;
    int x_ = 0;
    int row_ = 0;
};

}  // namespace

void decode_bmp_rle(std::string_view data, int bits, const BmpPalette& palette, BmpCanvas& canvas,
                    const DecodeTimeLimit& limit) {
    if (bits != 4 && bits != 8) throw std::logic_error("RLE of " + std::to_string(bits) + " bits per pixel");
    RleReader(data, bits, palette, canvas, limit).run();
}

}  // namespace razorezi
