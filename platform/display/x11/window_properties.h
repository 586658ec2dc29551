// The properties by which the desktop's window manager knows how to treat a top-level window:
// its title, class, kind, size limits, decorations, protocols and owner.
#pragma once

#include "platform/display/backend.h"
#include "platform/display/x11/connection.h"
#include "platform/display/x11/property_values.h"

#include <array>
#include <cstdint>

namespace display::x11 {

// Everything a new window carries before it is first mapped.
void set_initial_properties(connection& c, xcb_window_t w, const window_traits& traits);
// _NET_WM_NAME in UTF-8 and WM_NAME in Latin-1 (what cannot be said in Latin-1 becomes '?').
void set_title_properties(connection& c, xcb_window_t w, const std::string& utf8_title);
// Position and size limits for the client area `frame`; sent again whenever the window moves.
// Until a window manager has framed the window the position is the client area's own (static
// gravity), so that the program's placement stands; once `framed`, it is the frame's (north-west
// gravity), so that a move another client asks for (to 0,0, say) places the frame, title bar
// and all, as it does for every other program.
void set_size_hints(connection& c, xcb_window_t w, const window_traits& traits, const frame_extents* framed = nullptr);
// The window manager's frame around `w` as _NET_FRAME_EXTENTS says; none without one.
frame_extents read_frame_extents(connection& c, xcb_window_t w);

// WM_NORMAL_HINTS as the property holds them (ICCCM's WM_SIZE_HINTS): flags, x, y, width,
// height, minimum and maximum size, increments, aspects, base size, gravity.
std::array<std::uint32_t, 18> size_hints(const window_traits& traits, const frame_extents* framed = nullptr);
// WM_HINTS as the property holds them: flags, input, initial state, then icons and group, unset.
std::array<std::uint32_t, 9> wm_hints();
// The Motif hints as the property holds them: flags, functions, decorations, input mode, status.
std::array<std::uint32_t, 5> motif_hints(const window_traits& traits);
std::string utf8_to_latin1(const std::string& utf8);

} // namespace display::x11
