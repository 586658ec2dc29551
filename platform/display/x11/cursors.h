// Mouse cursors from the user's cursor theme through libxcb-cursor, which falls back to the
// core cursor font; each shape is tried under its theme name first, then its core font name.
// Nothing is read from the theme, nor asked of the server, before a cursor is first wanted.
#pragma once

#include "platform/display/backend.h"
#include "platform/display/x11/connection.h"

#include <xcb/xcb_cursor.h>

#include <array>

namespace display::x11 {

class cursors {
public:
    explicit cursors(connection& c);
    ~cursors();
    cursors(const cursors&) = delete;
    cursors& operator=(const cursors&) = delete;

    // Loaded on first use; XCB_CURSOR_NONE (the parent's cursor) if neither name is known.
    xcb_cursor_t get(cursor_shape shape);

private:
    connection& c_;
    xcb_cursor_context_t* ctx_ = nullptr;
    bool context_tried_ = false;
    std::array<xcb_cursor_t, 2> loaded_{};
    std::array<bool, 2> tried_{};
};

} // namespace display::x11
