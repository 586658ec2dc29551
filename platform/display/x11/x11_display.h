// The X11 display backend, on XCB: one X window per top-level window, whose contents are the
// window's finished surface; the desktop's window manager draws the caption and frame.
#pragma once

#include "platform/display/backend.h"

#include <memory>
#include <string>

struct xcb_connection_t;

namespace display {

// Connects to the X display named by DISPLAY. Without one (or on a screen it cannot draw on)
// it returns nothing and says why in `error`, one line for the program to print; it never
// falls back to another backend.
std::unique_ptr<backend> connect_x11(std::string& error);
// The same over a connection already made (to screen 0 of the display `name`), which it takes
// over whatever happens.
std::unique_ptr<backend> connect_x11(xcb_connection_t* c, const std::string& name, std::string& error);

} // namespace display
