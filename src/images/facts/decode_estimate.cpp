/*
 * Estimates the peak memory of a decode from header facts and refuses images that exceed the pixel
 * limit or the caller's budget. Planning checks the size, fits the thumbnail, picks the shrink
 * factor and only then prices the decode, since the price depends on that factor. The recheck
 * repeats both refusals with the dimensions the decoder reports.
 */
#include "images/facts/decode_estimate.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace razorezi {

namespace {

constexpr std::uint64_t MiB = 1 << 20;

// Rounds up for a non-negative value: 4001 by 8 gives 4008 / 8 = 501.
std::int64_t ceil_div(std::int64_t value, std::int64_t by) { return (value + by - 1) / by; }

void refuse_absurd(std::int64_t width, std::int64_t height) {
    // Each side is bounded before the multiplication, so the product is at most 2^56 and can't
    // overflow.
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_PIXELS || height > MAX_IMAGE_PIXELS ||
        width * height > MAX_IMAGE_PIXELS)
        throw std::runtime_error("image too large (" + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels)");
}

void refuse_over_budget(std::uint64_t memory, std::uint64_t budget) {
    if (memory <= budget) return;
    throw std::runtime_error("image too large to decode (needs about " + std::to_string(ceil_div(memory, MiB)) +
                             " MiB, limit " + std::to_string(budget / MiB) + " MiB)");
}

}  // namespace

std::uint64_t decode_memory(const ImageFacts& facts, int shrink) {
    const std::int64_t width = ceil_div(facts.width, shrink);
    const std::int64_t height = ceil_div(facts.height, shrink);
    const auto row_bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(facts.bytes_per_pixel);
    // A streaming decode is charged for two bands or STREAM_ROWS, whichever is more, but never
    // beyond the image: bands of 2000 rows in a 3000-row image count as 3000, not 4000.
    const std::int64_t rows =
        facts.whole_image ? height : std::min(height, std::max(STREAM_ROWS, 2 * facts.band_rows));
    return row_bytes * static_cast<std::uint64_t>(rows) + facts.fixed_bytes + PIPELINE_BYTES;
}

DecodePlan plan_decode(const ImageFacts& facts, int box, std::uint64_t budget) {
    refuse_absurd(facts.width, facts.height);
    // Narrowing is lossless only after refuse_absurd, which caps both sides at 2^28.
    const int width = static_cast<int>(facts.width);
    const int height = static_cast<int>(facts.height);
    DecodePlan plan{fit_within(width, height, box), 1, 0};
    if (facts.shrinks_on_load) plan.shrink = shrink_on_load_factor(width, height, plan.fitted);
    plan.memory = decode_memory(facts, plan.shrink);
    refuse_over_budget(plan.memory, budget);
    return plan;
}

void recheck_decode(ImageFacts facts, int shrink, int width, int height, std::uint64_t budget) {
    // Multiplying by `shrink` returns to full-size pixels, and the maximum means a smaller report
    // can't lower the estimate: a header width of 4001 with 501 reported at shrink 8 becomes 4008.
    facts.width = std::max(facts.width, std::int64_t{width} * shrink);
    facts.height = std::max(facts.height, std::int64_t{height} * shrink);
    refuse_absurd(facts.width, facts.height);
    refuse_over_budget(decode_memory(facts, shrink), budget);
}

}  // namespace razorezi
