#include "launcher/lanczos.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace razorezi::launcher {

namespace {

constexpr double LOBES = 3.0;

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos(double x) { return std::abs(x) < LOBES ? sinc(x) * sinc(x / LOBES) : 0.0; }

// The taps of one output pixel: the first input index and normalised weights.
struct Taps {
    int first = 0;
    std::vector<double> weights;
};

// Taps for every output position along one axis; when shrinking, the filter
// widens by the scale so that every input pixel contributes.
std::vector<Taps> make_taps(int in_size, int out_size) {
    const double scale = static_cast<double>(in_size) / out_size;
    const double stretch = std::max(scale, 1.0);
    const double support = LOBES * stretch;
    std::vector<Taps> all(static_cast<size_t>(out_size));
    for (int i = 0; i < out_size; ++i) {
        const double centre = (i + 0.5) * scale;
        const int first = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int last = std::min(in_size - 1, static_cast<int>(std::ceil(centre + support)));
        Taps& taps = all[static_cast<size_t>(i)];
        taps.first = first;
        double total = 0;
        for (int j = first; j <= last; ++j) {
            const double w = lanczos((j + 0.5 - centre) / stretch);
            taps.weights.push_back(w);
            total += w;
        }
        if (total != 0) {
            for (double& w : taps.weights) w /= total;
        }
    }
    return all;
}

using Pixel = std::array<double, 4>;  // premultiplied R, G, B, A in memory order

// One pass along rows (horizontal) over a float buffer of in_w x rows pixels.
std::vector<Pixel> resample_rows(const std::vector<Pixel>& in, int in_w, int rows, int out_w) {
    const auto taps = make_taps(in_w, out_w);
    std::vector<Pixel> out(static_cast<size_t>(out_w) * rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < out_w; ++x) {
            const Taps& t = taps[static_cast<size_t>(x)];
            Pixel sum{};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const Pixel& p = in[static_cast<size_t>(y) * in_w + t.first + k];
                for (int c = 0; c < 4; ++c) sum[c] += p[c] * t.weights[k];
            }
            out[static_cast<size_t>(y) * out_w + x] = sum;
        }
    }
    return out;
}

std::vector<Pixel> transpose(const std::vector<Pixel>& in, int w, int h) {
    std::vector<Pixel> out(in.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) out[static_cast<size_t>(x) * h + y] = in[static_cast<size_t>(y) * w + x];
    }
    return out;
}

uchar to_byte(double value, double ceiling) {
    return static_cast<uchar>(std::clamp(std::lround(value), 0L, std::lround(ceiling)));
}

}  // namespace

QImage lanczos_resize(const QImage& source, int width, int height) {
    if (source.isNull() || width <= 0 || height <= 0) return {};
    const QImage in = source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const int in_w = in.width();
    const int in_h = in.height();
    std::vector<Pixel> pixels(static_cast<size_t>(in_w) * in_h);
    for (int y = 0; y < in_h; ++y) {
        const uchar* row = in.constScanLine(y);
        for (int x = 0; x < in_w; ++x) {
            for (int c = 0; c < 4; ++c) pixels[static_cast<size_t>(y) * in_w + x][c] = row[x * 4 + c];
        }
    }
    // Rows first, then columns through a transpose, so both passes read contiguous memory.
    auto wide = resample_rows(pixels, in_w, in_h, width);
    auto tall = resample_rows(transpose(wide, width, in_h), in_h, width, height);
    const auto result = transpose(tall, height, width);

    QImage out(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const Pixel& p = result[static_cast<size_t>(y) * width + x];
            const uchar alpha = to_byte(p[3], 255);
            // Premultiplied colour never exceeds alpha; ringing could push it past.
            for (int c = 0; c < 3; ++c) row[x * 4 + c] = to_byte(p[c], alpha);
            row[x * 4 + 3] = alpha;
        }
    }
    return out;
}

}  // namespace razorezi::launcher
