#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace razorezi {

// Receives the file parts of a multipart body as the reader finds them.
// A part ends with end_part once its closing delimiter has arrived, or with
// abandon_part when the body ended before it (the client left): its content
// so far is then given up.
class PartSink {
public:
    virtual ~PartSink() = default;
    virtual void begin_part(const std::string& filename) = 0;
    virtual void part_data(std::string_view bytes) = 0;
    virtual void end_part() = 0;
    virtual void abandon_part() = 0;
};

// The boundary of a "Content-Type" value: the text after the first
// "boundary=", blanks, tabs and line breaks trimmed at both ends, quotes and
// later parameters kept. nullopt when there is none or it is empty.
std::optional<std::string> multipart_boundary(std::string_view content_type);

// The file name of a part head: the text between `filename="` and the next
// quote, the head decoded as UTF-8 with invalid bytes replaced. nullopt when
// absent or empty.
std::optional<std::string> part_filename(std::string_view head);

// Cuts a multipart body, fed in chunks of any size, into its file parts:
// pieces between occurrences of "--" + boundary; the piece before the first
// one ignored; a piece's head ends at the first CR LF CR LF (a piece without
// one is skipped); one CR LF before the next delimiter is removed from the
// content; pieces whose head names no file are skipped; a file piece that
// the body's end cuts short (no delimiter after it) is abandoned. Content
// goes to the sink as it arrives, so memory stays bounded whatever the
// body size.
class MultipartReader {
public:
    // A head that grows past this without its blank line is skipped, as a
    // piece without a head. A browser's part head is its Content-Disposition
    // with the name and a relative path (at most 4,096 bytes on any system
    // it runs on) and a Content-Type: 8 KiB holds the longest with room,
    // while a connection stalled in a head holds no more than that.
    static constexpr std::size_t HEAD_LIMIT = 8 * 1024;

    MultipartReader(std::string_view boundary, PartSink& sink);

    void feed(std::string_view chunk);
    // Room for `size` more bytes at the end of the reader's own buffer, so
    // that a body can be read straight into it; take() then processes the
    // first `count` of them. Together they do what feed() does, minus a copy.
    char* room(std::size_t size);
    void take(std::size_t count);
    // The body has ended (or the peer left): a part cut short is abandoned.
    void finish();

    // Bytes of a part head held while its blank line has not come (0 outside heads).
    std::size_t head_bytes_held() const { return state_ == State::head ? end_ - start_ : 0; }
    // How many part heads have begun so far: a new count marks a new head.
    std::size_t heads_begun() const { return heads_begun_; }

private:
    enum class State { preamble, head, content, skip };

    void process(bool at_end);
    bool step(bool at_end);
    bool step_preamble(bool at_end);
    bool step_head(bool at_end);
    bool step_body(bool at_end);
    void end_piece(std::string_view rest_of_piece);
    std::string_view pending() const { return {buffer_.get() + start_, end_ - start_}; }
    void consume(std::size_t count) { start_ += count; }
    void move_to_front();
    void enter(State state) {
        state_ = state;
        head_scanned_ = 0;
        if (state == State::head) ++heads_begun_;
    }

    std::string delimiter_;
    PartSink& sink_;
    // Bytes not yet processed lie in [start_, end_) of buffer_, which holds
    // capacity_ bytes.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    State state_ = State::preamble;
    std::size_t head_scanned_ = 0;  // bytes of a head searched so far
    std::size_t heads_begun_ = 0;
};

}  // namespace razorezi
