// What the backend asks of the desktop as a whole: the screen's size, the work area the desktop's
// window manager leaves free, the resolution the user chose, and whether a window manager runs.
#pragma once

#include "platform/display/x11/connection.h"
#include "platform/gdi/win_types.h"

namespace display::x11 {

RECT screen_rect(connection& c);
// The first desktop's _NET_WORKAREA, else the whole screen.
RECT work_area(connection& c);
// Xft.dpi from the root window's resource database, else 96. Never the core protocol's
// millimetre sizes: servers make those up.
int resource_dpi(connection& c);
// An EWMH window manager runs when the root names a check window that names itself.
bool window_manager_running(connection& c);

} // namespace display::x11
