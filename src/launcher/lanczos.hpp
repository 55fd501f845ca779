#pragma once

#include <QImage>

namespace razorezi::launcher {

// Resizes to exactly width x height with a three-lobe Lanczos filter. The
// result is premultiplied RGBA8888, so transparent pixels do not bleed colour
// into their neighbours. A null image or a non-positive size gives a null image.
QImage lanczos_resize(const QImage& source, int width, int height);

}  // namespace razorezi::launcher
