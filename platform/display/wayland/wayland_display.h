// The Wayland display backend, on libwayland-client with no toolkit: one xdg_toplevel per
// top-level window, whose contents are the window's finished surface in wl_shm buffers; the
// compositor draws the caption and frame where it offers to (xdg-decoration).
#pragma once

#include "platform/display/backend.h"

#include <memory>
#include <string>

namespace display {

// Connects to the compositor named by WAYLAND_DISPLAY, or takes over `socket`, a connection to it
// already made (-1 for none). Without one there, or one without what the platform needs, it
// returns nothing and says why in `error`, one line for the program to print.
std::unique_ptr<backend> connect_wayland(std::string& error, int socket = -1);

} // namespace display
