#pragma once

#include <exception>
#include <string>

namespace razorezi {

// Starts libvips once per process: no operation cache (it returned stale
// pixels after a file changed on disk), and every loader that parses
// documents or exotic formats (PDF, SVG, PostScript, ImageMagick's zoo, ...)
// blocked, so only the raster decoders we call by name can run on share files.
// Safe to call from any thread, any number of times.
void ensure_vips();

// A failure's message on one line (libvips ends its messages with a line break).
std::string failure_text(const std::exception& error);

}  // namespace razorezi
