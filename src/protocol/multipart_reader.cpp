#include "protocol/multipart_reader.hpp"

#include <algorithm>
#include <cstring>

#include "protocol/query.hpp"
#include "platform/byte_search.hpp"
#include "text/trimmed.hpp"

namespace razorezi {

namespace {

constexpr std::string_view BLANK_LINE = "\r\n\r\n";
constexpr std::string_view LINE_END = "\r\n";
constexpr std::size_t MIN_CAPACITY = 4096;

// The search takes linear time, so no body can make the delimiter search
// quadratic.
std::size_t find_from(std::string_view haystack, std::string_view needle, std::size_t from) {
    const auto at = platform::find_bytes(haystack.substr(from), needle);
    return at == std::string_view::npos ? at : at + from;
}

std::string_view without_line_end(std::string_view content) {
    if (content.ends_with(LINE_END)) content.remove_suffix(LINE_END.size());
    return content;
}

}  // namespace

std::optional<std::string> multipart_boundary(std::string_view content_type) {
    constexpr std::string_view key = "boundary=";
    const auto at = content_type.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view boundary = trimmed(content_type.substr(at + key.size()), " \t\r\n");
    if (boundary.empty()) return std::nullopt;
    return std::string(boundary);
}

std::optional<std::string> part_filename(std::string_view head) {
    constexpr std::string_view key = "filename=\"";
    const std::string text = sanitize_utf8(head);
    const auto at = text.find(key);
    if (at == std::string::npos) return std::nullopt;
    const auto begin = at + key.size();
    const auto end = text.find('"', begin);
    if (end == std::string::npos || end == begin) return std::nullopt;
    return text.substr(begin, end - begin);
}

MultipartReader::MultipartReader(std::string_view boundary, PartSink& sink)
    : delimiter_("--" + std::string(boundary)), sink_(sink) {}

void MultipartReader::feed(std::string_view chunk) {
    if (chunk.empty()) return;
    std::memcpy(room(chunk.size()), chunk.data(), chunk.size());
    take(chunk.size());
}

char* MultipartReader::room(std::size_t size) {
    move_to_front();
    if (!buffer_ || capacity_ - end_ < size) {
        const std::size_t capacity = std::max({capacity_ * 2, end_ + size, MIN_CAPACITY});
        auto larger = std::make_unique_for_overwrite<char[]>(capacity);
        if (end_ > 0) std::memcpy(larger.get(), buffer_.get(), end_);
        buffer_ = std::move(larger);
        capacity_ = capacity;
    }
    return buffer_.get() + end_;
}

void MultipartReader::take(std::size_t count) {
    end_ += count;
    process(false);
}

void MultipartReader::finish() {
    process(true);
    start_ = end_ = 0;
}

// What is left unprocessed (at most a delimiter's length in content, a head
// still arriving otherwise) moves to the front before more bytes come in.
void MultipartReader::move_to_front() {
    if (start_ == 0) return;
    const std::size_t left = end_ - start_;
    if (left > 0) std::memmove(buffer_.get(), buffer_.get() + start_, left);
    start_ = 0;
    end_ = left;
}

void MultipartReader::process(bool at_end) {
    while (step(at_end)) {
    }
}

// One move of the state machine; false when it needs more bytes (or, at the
// end, has used them all).
bool MultipartReader::step(bool at_end) {
    switch (state_) {
        case State::preamble: return step_preamble(at_end);
        case State::head: return step_head(at_end);
        case State::content:
        case State::skip: return step_body(at_end);
    }
    return false;
}

bool MultipartReader::step_preamble(bool at_end) {
    const std::string_view data = pending();
    const auto at = platform::find_bytes(data, delimiter_);
    if (at != std::string_view::npos) {
        consume(at + delimiter_.size());
        enter(State::head);
        return true;
    }
    // Keep only what could still be the start of a delimiter.
    const std::size_t keep = at_end ? 0 : delimiter_.size() - 1;
    if (data.size() > keep) consume(data.size() - keep);
    return false;
}

bool MultipartReader::step_head(bool at_end) {
    const std::string_view data = pending();
    // Bytes searched before are not searched again, however thinly the head
    // trickles in.
    const std::size_t overlap = std::max(BLANK_LINE.size(), delimiter_.size()) - 1;
    const std::size_t from = head_scanned_ > overlap ? head_scanned_ - overlap : 0;
    const auto blank = find_from(data, BLANK_LINE, from);
    const auto next = find_from(data, delimiter_, from);
    head_scanned_ = data.size();
    const bool blank_in_piece =
        blank != std::string_view::npos && (next == std::string_view::npos || blank + BLANK_LINE.size() <= next);
    // Judged on the head's length alone, so the outcome never depends on how
    // the body was cut into chunks.
    const bool head_too_long = blank_in_piece ? blank > HEAD_LIMIT
                                              : next == std::string_view::npos && data.size() > HEAD_LIMIT + 3;
    if (head_too_long) {
        enter(State::skip);
        return true;
    }
    if (blank_in_piece) {
        const auto filename = part_filename(data.substr(0, blank));
        consume(blank + BLANK_LINE.size());
        enter(filename ? State::content : State::skip);
        if (filename) sink_.begin_part(*filename);
        return true;
    }
    if (next != std::string_view::npos) {  // a piece without a blank line
        consume(next + delimiter_.size());
        enter(State::head);
        return true;
    }
    if (at_end) consume(data.size());
    return false;
}

bool MultipartReader::step_body(bool at_end) {
    const std::string_view data = pending();
    const auto next = platform::find_bytes(data, delimiter_);
    if (next != std::string_view::npos) {
        end_piece(data.substr(0, next));
        consume(next + delimiter_.size());
        enter(State::head);
        return true;
    }
    if (at_end) {
        // No delimiter closed the piece: a file cut short is not a file.
        if (state_ == State::content) sink_.abandon_part();
        consume(data.size());
        enter(State::skip);
        return false;
    }
    // Hold back what could be the start of a delimiter plus the CR LF that
    // would precede it.
    const std::size_t keep = delimiter_.size() + 1;
    if (data.size() <= keep) return false;
    const std::size_t ready = data.size() - keep;
    if (state_ == State::content) sink_.part_data(data.substr(0, ready));
    consume(ready);
    return false;
}

void MultipartReader::end_piece(std::string_view rest_of_piece) {
    if (state_ != State::content) return;
    const std::string_view content = without_line_end(rest_of_piece);
    if (!content.empty()) sink_.part_data(content);
    sink_.end_part();
}

}  // namespace razorezi
