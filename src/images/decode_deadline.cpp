#include "images/decode_deadline.hpp"

namespace razorezi {

DecodeDeadline::DecodeDeadline(VipsImage* image, const DecodeTimeLimit& limit) : image_(image), limit_(limit) {
    vips_image_set_progress(image_, TRUE);
    // As the computation starts, and then between units of work. The image
    // library stops asking once the last unit is handed out, so a budget
    // already spent must be seen before the first: otherwise a busy machine
    // that wakes the watch late lets the whole decode run.
    handlers_[0] = g_signal_connect(image_, "preeval", G_CALLBACK(&DecodeDeadline::on_progress), this);
    handlers_[1] = g_signal_connect(image_, "eval", G_CALLBACK(&DecodeDeadline::on_progress), this);
}

DecodeDeadline::~DecodeDeadline() {
    for (const unsigned long handler : handlers_) g_signal_handler_disconnect(image_, handler);
    vips_image_set_progress(image_, FALSE);
}

void DecodeDeadline::on_progress(VipsImage* image, VipsProgress*, void* self) {
    auto& deadline = *static_cast<DecodeDeadline*>(self);
    if (!deadline.limit_.passed() || deadline.passed_.exchange(true)) return;
    vips_image_set_kill(image, TRUE);
}

}  // namespace razorezi
