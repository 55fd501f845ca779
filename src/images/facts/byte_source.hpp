#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/native_file.hpp"

namespace razorezi {

// Random access to a file's bytes for header parsing: a few small reads at
// known offsets, never a copy of the whole file.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `length` bytes from `offset`; fewer at the end of the data.
    virtual std::string read(std::uint64_t offset, std::size_t length) const = 0;
    virtual std::uint64_t size() const = 0;
};

// An open descriptor read with pread: its file offset is left alone.
class FdByteSource final : public ByteSource {
public:
    FdByteSource(platform::NativeFile fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::string read(std::uint64_t offset, std::size_t length) const override;
    std::uint64_t size() const override { return size_; }

private:
    platform::NativeFile fd_;
    std::uint64_t size_;
};

// Bytes already in memory; the caller keeps them alive.
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
    std::string read(std::uint64_t offset, std::size_t length) const override;
    std::uint64_t size() const override { return bytes_.size(); }

private:
    std::string_view bytes_;
};

// Exactly `length` bytes from `offset`; throws std::runtime_error ("truncated
// image header") when the data ends first.
std::string read_exact(const ByteSource& source, std::uint64_t offset, std::size_t length);

}  // namespace razorezi
