#include "images/decode_deadline.hpp"

namespace razorezi {

DecodeDeadline::DecodeDeadline(VipsImage* image, Clock::duration budget)
    : image_(image), until_(Clock::now() + budget) {
    vips_image_set_progress(image_, TRUE);
    handler_ = g_signal_connect(image_, "eval", G_CALLBACK(&DecodeDeadline::on_eval), this);
}

DecodeDeadline::~DecodeDeadline() {
    g_signal_handler_disconnect(image_, handler_);
    vips_image_set_progress(image_, FALSE);
}

void DecodeDeadline::on_eval(VipsImage* image, VipsProgress*, void* self) {
    auto& deadline = *static_cast<DecodeDeadline*>(self);
    if (Clock::now() < deadline.until_ || deadline.passed_.exchange(true)) return;
    vips_image_set_kill(image, TRUE);
}

}  // namespace razorezi
