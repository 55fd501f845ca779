/*
 * Wraps thumbnail making so that a failure is printed with the file's name before it reaches the
 * caller.
 */
#include "store/images.hpp"

#include <iostream>

#include "store/thumbnailer.hpp"
#include "store/vips_runtime.hpp"

namespace razorezi {

void report_thumbnail_failure(std::string_view file_name, std::string_view text) {
    std::cout << "  [Razorezi] Thumbnail error (" << file_name << "): " << text << std::endl;
}

std::string generate_thumbnail(Thumbnailer& thumbnailer, platform::NativeFile file, std::string_view file_name,
                               int size) {
    try {
        return thumbnailer.make(file, size);
    } catch (const std::exception& error) {
        report_thumbnail_failure(file_name, failure_text(error));
        // A bare throw passes on the same exception object, so its original type survives for the
        // caller.
        throw;
    }
}

}  // namespace razorezi
