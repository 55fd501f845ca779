#include "store/images.hpp"

#include <iostream>

#include "store/thumbnailer.hpp"
#include "store/vips_runtime.hpp"

namespace razorezi {

void report_thumbnail_failure(std::string_view file_name, std::string_view text) {
    std::cout << "  [Razorezi] Thumbnail error (" << file_name << "): " << text << std::endl;
}

std::string generate_thumbnail(int fd, std::string_view file_name, int size) {
    // One per process, made at first use: the decode slots bound memory only
    // when every request shares them, and the endpoint has no owner yet that
    // could hand it a thumbnailer of its own.
    static Thumbnailer thumbnailer;
    try {
        return thumbnailer.make(fd, size);
    } catch (const std::exception& error) {
        report_thumbnail_failure(file_name, failure_text(error));
        throw;
    }
}

}  // namespace razorezi
