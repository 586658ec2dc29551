// The window's own title bar and border, for compositors that draw none (GNOME's mutter, weston,
// and any that answers xdg-decoration with client-side): the classic caption with the window's
// title and a close box, and a raised dialog frame around the client area, all drawn by the
// platform into the window's buffers. Its measures are the classic ones at 96 DPI, times the
// output's scale.
#pragma once

#include "platform/gdi/surface.h"

#include <string>

namespace display::wayland {

struct frame_layout {
    int scale = 1;
    int width = 0, height = 0; // the whole buffer, frame and client area, in buffer pixels
    RECT client{};             // where the client area is in it
    RECT caption{};
    RECT close_box{};
};

// The layout of a frame around a client area of `client_width` x `client_height` buffer pixels
// (already whole multiples of the scale).
frame_layout layout_frame(int client_width, int client_height, int scale);

enum class frame_part : std::uint8_t { client, caption, close_box, border };
frame_part part_at(const frame_layout& layout, int x, int y);

struct frame_state {
    std::string title; // UTF-8
    bool active = true;
    bool close_pressed = false;
};

// Draws the frame (everything of `layout` but its client area) into `target`, which is
// layout.width x layout.height.
void draw_frame(gdi::surface& target, const frame_layout& layout, const frame_state& state);

} // namespace display::wayland
