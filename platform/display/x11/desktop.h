// What the backend asks of the desktop as a whole: the screen's size, the work area the desktop's
// window manager leaves free, the resolution the user chose, and whether a window manager runs.
#pragma once

#include "platform/display/x11/connection.h"
#include "platform/gdi/display_metrics.h"
#include "platform/gdi/win_types.h"

#include <xcb/randr.h>

#include <string_view>

namespace display::x11 {

RECT screen_rect(connection& c);
// The first desktop's _NET_WORKAREA, else the whole screen; with RandR's monitors, its part on
// the monitor a new window belongs on (monitors.h).
RECT work_area(connection& c);

// Both at once: `ask_desktop_geometry` sends every question (the root's size, the work area
// property, the monitors and the pointer), and `read_desktop_geometry` reads the answers, so that
// the program can do other work while they travel. Asked, they are read or discarded once.
struct desktop_questions {
    xcb_get_geometry_cookie_t screen{};
    xcb_get_property_cookie_t area{};
    bool randr = false;
    xcb_randr_query_version_cookie_t version{};
    xcb_randr_get_monitors_cookie_t monitors{};
    xcb_query_pointer_cookie_t pointer{};
};
struct desktop_geometry {
    RECT screen;
    RECT work_area;
};
desktop_questions ask_desktop_geometry(connection& c);
desktop_geometry read_desktop_geometry(connection& c, const desktop_questions& asked);
void discard_desktop_geometry(connection& c, const desktop_questions& asked);

// What the user chose for every program on the desktop, as the desktop publishes it in the root
// window's resource database (RESOURCE_MANAGER).
struct desktop_resources {
    // Xft.dpi, else 96. Never the core protocol's millimetre sizes: servers make those up.
    int dpi = 96;
    // Xft.antialias, Xft.hinting, Xft.hintstyle and Xft.autohint over the defaults.
    gdi::font_smoothing smoothing;
};
// Asks for the resource database; the answer is read with `read_desktop_resources`, so that
// other requests can go out meanwhile.
xcb_get_property_cookie_t ask_desktop_resources(connection& c);
desktop_resources read_desktop_resources(connection& c, xcb_get_property_cookie_t asked);
// The same from the database's text.
desktop_resources parse_desktop_resources(std::string_view database);
// An EWMH window manager runs when the root names a check window that names itself.
bool window_manager_running(connection& c);

} // namespace display::x11
