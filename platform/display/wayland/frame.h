// The window's own title bar and border, for compositors that draw none (GNOME's mutter, weston,
// and any that answers xdg-decoration with client-side): the classic caption with the window's
// title and a close box, and a raised dialog frame around the client area, all drawn by the
// platform into the window's buffers. Its measures are the classic ones at 96 DPI, times the
// scale the window is drawn at, whole or fractional.
#pragma once

#include "platform/gdi/surface.h"

#include <string>

namespace display::wayland {

struct frame_layout {
    int scale120 = 120;        // the scale it is drawn at, in 120ths
    int width = 0, height = 0; // the whole buffer, frame and client area, in buffer pixels
    RECT client{};             // where the client area is in it
    RECT caption{};
    RECT close_box{};

    // A distance of `at_96` pixels at 96 DPI from an edge of the frame, in buffer pixels: to the
    // nearest, halves out. A line between two such distances is as thick as they differ, so
    // that at 1.5 the dialog frame's three lines are 2, 1 and 2 pixels, 5 in all (4.5).
    int px(int at_96) const { return (at_96 * scale120 + 60) / 120; }
};

// The layout of a frame around a client area of `client_width` x `client_height` buffer pixels
// (already whole multiples of the scale).
frame_layout layout_frame(int client_width, int client_height, int scale);
// The same at a fractional scale in 120ths, around a client area as the viewport takes it: each
// side of the whole is padded, on the right and at the bottom, to one that is a whole number of
// the compositor's logical pixels where one is a few pixels away (at 1.5, a multiple of 3), so
// that the client area is shown pixel for pixel.
frame_layout layout_frame_at_fraction(int client_width, int client_height, int scale120);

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
