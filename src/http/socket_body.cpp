#include "http/socket_body.hpp"

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

namespace razorezi {

namespace http = boost::beast::http;
using boost::asio::redirect_error;
using boost::asio::use_awaitable;

namespace {

// Beast sizes each socket read by the buffer's free capacity, which after a
// small request head is only 512 bytes; bodies are read in larger steps.
constexpr std::size_t BODY_READ_CAPACITY = 64 * 1024;

// A parse failure of the body's framing, as opposed to the peer leaving. A
// chunk-size line, its extensions or the trailers that outgrow the read
// buffer fail as buffer_overflow.
bool is_broken_framing(const boost::system::error_code& ec) {
    if (ec.category() != http::make_error_code(http::error::bad_chunk).category()) return false;
    return ec != http::error::partial_message && ec != http::error::end_of_stream;
}

}  // namespace

template <class Stream>
SocketBodyOf<Stream>::SocketBodyOf(Stream& socket, boost::beast::flat_buffer& buffer, RequestParser& parser,
                       ProgressWatches::Watch* watch)
    : socket_(socket), buffer_(buffer), parser_(parser), watch_(watch) {
    if (!parser_.chunked() && parser_.content_length()) remaining_ = *parser_.content_length();
}

template <class Stream>
bool SocketBodyOf<Stream>::finished() const {
    if (done_) return true;
    if (remaining_) return *remaining_ == 0;
    return parser_.is_done();
}

template <class Stream>
boost::asio::awaitable<std::size_t> SocketBodyOf<Stream>::read_some(char* dest, std::size_t size) {
    // Each read that ends has moved bytes, or ends the body.
    std::optional<ProgressWatches::Waiting> waiting;
    if (watch_) waiting.emplace(*watch_);
    if (remaining_) co_return co_await read_sized(dest, size);
    co_return co_await read_parsed(dest, size);
}

template <class Stream>
boost::asio::awaitable<std::size_t> SocketBodyOf<Stream>::read_sized(char* dest, std::size_t size) {
    std::uint64_t& remaining = *remaining_;
    if (done_ || remaining == 0 || size == 0) co_return 0;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining));
    std::size_t got = 0;
    if (buffer_.size() > 0) {
        got = boost::asio::buffer_copy(boost::asio::buffer(dest, want), buffer_.data());
        buffer_.consume(got);
    } else {
        boost::system::error_code ec;
        got = co_await socket_.async_read_some(boost::asio::buffer(dest, want), redirect_error(use_awaitable, ec));
        if (ec) done_ = true;  // the peer left: what arrived is all there is
    }
    remaining -= got;
    co_return got;
}

template <class Stream>
boost::asio::awaitable<std::size_t> SocketBodyOf<Stream>::read_parsed(char* dest, std::size_t size) {
    if (buffer_.capacity() < BODY_READ_CAPACITY) buffer_.reserve(BODY_READ_CAPACITY);
    while (!done_ && !parser_.is_done()) {
        auto& body = parser_.get().body();
        body.data = dest;
        body.size = size;
        boost::system::error_code ec;
        co_await http::async_read_some(socket_, buffer_, parser_, redirect_error(use_awaitable, ec));
        if (ec == http::error::need_buffer) ec = {};
        const std::size_t got = size - body.size;
        if (ec) {
            done_ = true;  // the peer left, or the framing broke: what arrived is all there is
            malformed_ = is_broken_framing(ec);
        }
        if (got > 0 || done_) co_return got;
    }
    co_return 0;
}

template class SocketBodyOf<boost::asio::ip::tcp::socket>;
template class SocketBodyOf<TlsStream>;

}  // namespace razorezi
