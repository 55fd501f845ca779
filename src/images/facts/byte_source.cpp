/*
 * Serves clamped reads from a descriptor or from memory, and turns a short read into an error for
 * callers that need every byte.
 */
#include "images/facts/byte_source.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/file_read.hpp"

namespace razorezi {

std::string FdByteSource::read(std::uint64_t offset, std::size_t length) const {
    if (offset >= size_) return {};
    // The check above keeps this subtraction from wrapping; the clamp stops a large `length` from
    // allocating more than the data left.
    std::string bytes(std::min<std::uint64_t>(length, size_ - offset), '\0');
    bytes.resize(platform::read_at(fd_, bytes.data(), bytes.size(), offset));
    return bytes;
}

std::string MemoryByteSource::read(std::uint64_t offset, std::size_t length) const {
    if (offset >= bytes_.size()) return {};
    return std::string(bytes_.substr(static_cast<std::size_t>(offset), length));
}

std::string read_exact(const ByteSource& source, std::uint64_t offset, std::size_t length) {
    std::string bytes = source.read(offset, length);
    if (bytes.size() < length) throw std::runtime_error("truncated image header");
    return bytes;
}

}  // namespace razorezi
