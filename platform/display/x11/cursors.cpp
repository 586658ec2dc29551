/*
 * Hands out an X cursor for each shape, making the libxcb-cursor context on the first request and
 * each shape's cursor on its first request, then frees both on destruction.
 */
#include "platform/display/x11/cursors.h"

namespace display::x11 {

cursors::cursors(connection& c) : c_(c) {}

cursors::~cursors() {
    for (xcb_cursor_t cur : loaded_)
        if (cur != XCB_CURSOR_NONE) xcb_free_cursor(c_.get(), cur);
    if (ctx_ != nullptr) xcb_cursor_context_free(ctx_);
}

xcb_cursor_t cursors::get(cursor_shape shape) {
    const auto i = static_cast<std::size_t>(shape);
    if (i >= loaded_.size()) return XCB_CURSOR_NONE;
    if (!context_tried_) {
        context_tried_ = true;
        // A failed context is not retried: every later call returns XCB_CURSOR_NONE.
        if (xcb_cursor_context_new(c_.get(), c_.screen(), &ctx_) < 0) ctx_ = nullptr;
    }
    if (ctx_ == nullptr) return XCB_CURSOR_NONE;
    if (!tried_[i]) {
        // Marked before loading, so a shape whose names are both unknown is not looked up again.
        tried_[i] = true;
        // The row is the shape's index: shape 1 tries "pointer", then "hand2".
        const char* const names[2][2] = {{"default", "left_ptr"}, {"pointer", "hand2"}};
        for (const char* name : names[i]) {
            loaded_[i] = xcb_cursor_load_cursor(ctx_, name);
            if (loaded_[i] != XCB_CURSOR_NONE) break;
        }
    }
    return loaded_[i];
}

} // namespace display::x11
