#include "images/thumbnailer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vips/vips8>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/unique_file.hpp"
#include "images/vips_blob.hpp"
#include "images/vips_runtime.hpp"
#include "../share/temp_share.hpp"
#include "facts/bmp_files.hpp"

namespace razorezi {
namespace {

using vips::VImage;

std::string png_bytes(int width, int height, bool interlaced) {
    ensure_vips();
    const VImage image = VImage::black(width, height, VImage::option()->set("bands", 3)) + 90;
    return take_blob(image.cast(VIPS_FORMAT_UCHAR).pngsave_buffer(VImage::option()->set("interlace", interlaced)));
}

platform::UniqueFile open_file(const std::filesystem::path& path) {
    platform::UniqueFile fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw std::runtime_error("cannot open " + path.string());
    return fd;
}

void set_mtime(const std::filesystem::path& path, timespec when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The cache is proved by a file whose bytes stop being an image while its
// size and modification time stay: only the cache can still answer.
TEST(Thumbnailer, AnUnchangedFileIsServedFromTheCacheAndAChangedOneIsNot) {
    const testing::TempShare temp;
    const std::string png = png_bytes(300, 200, false);
    const auto path = temp.file("photo.png", png);
    set_mtime(path, {1700000000, 0});
    Thumbnailer thumbnailer;

    const std::string first = thumbnailer.make(open_file(path).get(), 200);
    EXPECT_EQ(first.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(thumbnailer.made().entries(), 1u);

    temp.file("photo.png", std::string(png.size(), 'x'));  // same inode and size, no image any more
    set_mtime(path, {1700000000, 0});
    EXPECT_EQ(thumbnailer.make(open_file(path).get(), 200), first);

    set_mtime(path, {1700000000, 1});
    EXPECT_THROW(thumbnailer.make(open_file(path).get(), 200), std::runtime_error);
    EXPECT_EQ(thumbnailer.made().entries(), 1u);  // failures are not kept
}

// Proved like the cache: the file turns into a picture while its size and
// time stay, and only the memory of the failure can still refuse it.
TEST(Thumbnailer, AFailureIsRememberedUntilTheFileChanges) {
    const testing::TempShare temp;
    const std::string png = png_bytes(300, 200, false);
    const auto path = temp.file("broken.png", "\x89PNG" + std::string(png.size() - 4, 'x'));
    set_mtime(path, {1700000000, 0});
    Thumbnailer thumbnailer;
    EXPECT_THROW(thumbnailer.make(open_file(path).get(), 200), std::runtime_error);

    temp.file("broken.png", png);
    set_mtime(path, {1700000000, 0});
    EXPECT_THROW(thumbnailer.make(open_file(path).get(), 200), RememberedFailure);

    set_mtime(path, {1700000000, 1});
    EXPECT_EQ(thumbnailer.make(open_file(path).get(), 200).substr(0, 3), "\xFF\xD8\xFF");
}

TEST(Thumbnailer, RefusesAnImageWhoseDecodeWouldPassTheBudget) {
    const testing::TempShare temp;
    // Interlaced, the decoder keeps all 2000 x 2000 x 3 bytes at once; row by
    // row, a thousand rows at most.
    const auto interlaced = temp.file("interlaced.png", png_bytes(2000, 2000, true));
    const auto rows = temp.file("rows.png", png_bytes(2000, 2000, false));
    Thumbnailer thumbnailer({.decode_budget = std::uint64_t{40} << 20});
    try {
        thumbnailer.make(open_file(interlaced).get(), 200);
        ADD_FAILURE() << "decoded past its budget";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "image too large to decode (needs about 44 MiB, limit 40 MiB)");
    }
    EXPECT_EQ(VImage::new_from_buffer(thumbnailer.make(open_file(rows).get(), 200), "").width(), 200);
}

// A decode is stopped once past its time budget, whatever decodes it (a
// BMP goes through ImageMagick or our own decoder). Running out of time may
// only mean a busy machine, so it is not held against the file: the next
// request decodes again.
TEST(Thumbnailer, ADecodePastItsTimeBudgetIsStoppedAndNotRemembered) {
    const testing::TempShare temp;
    const auto path = temp.file("slow.png", png_bytes(3000, 3000, false));
    const std::vector<std::vector<std::uint32_t>> rows(300, std::vector<std::uint32_t>(400, 0x804020));
    const auto bmp = temp.file("slow.bmp", test_bmp::bmp_file({.rows = rows}));
    Thumbnailer hurried({.decode_time = std::chrono::milliseconds(0)});
    for (const auto& file : {path, bmp}) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                hurried.make(open_file(file).get(), 200);
                ADD_FAILURE() << file << " decoded past its time budget";
            } catch (const DecodeTimedOut& error) {
                EXPECT_EQ(std::string(error.what()), "decoding took too long");
            }
            EXPECT_EQ(hurried.made_before(open_file(file).get(), 200), std::nullopt) << file;
        }
    }

    Thumbnailer patient;
    EXPECT_EQ(patient.made_before(open_file(path).get(), 200), std::nullopt);
    const std::string made = patient.make(open_file(path).get(), 200);
    EXPECT_EQ(patient.made_before(open_file(path).get(), 200), made);
}

}  // namespace
}  // namespace razorezi
