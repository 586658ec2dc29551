#include "platform/display/x11/desktop.h"

#include <xcb/xcb_xrm.h>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace display::x11 {

RECT screen_rect(connection& c) {
    reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), c.root()), nullptr));
    // The setup block is as old as the connection; the root's geometry follows screen changes.
    if (!g) return {0, 0, c.screen()->width_in_pixels, c.screen()->height_in_pixels};
    return {0, 0, g->width, g->height};
}

RECT work_area(connection& c) {
    xcb_ewmh_get_workarea_reply_t areas{};
    if (xcb_ewmh_get_workarea_reply(&c.ewmh(), xcb_ewmh_get_workarea_unchecked(&c.ewmh(), c.screen_number()), &areas,
                                    nullptr) != 0) {
        RECT r{};
        const bool usable = areas.workarea_len > 0 && areas.workarea[0].width > 0 && areas.workarea[0].height > 0;
        if (usable) {
            const xcb_ewmh_geometry_t& g = areas.workarea[0];
            r = {static_cast<LONG>(g.x), static_cast<LONG>(g.y), static_cast<LONG>(g.x + g.width),
                 static_cast<LONG>(g.y + g.height)};
        }
        xcb_ewmh_get_workarea_reply_wipe(&areas);
        if (usable) return r;
    }
    return screen_rect(c);
}

int resource_dpi(connection& c) {
    constexpr int fallback = 96;
    xcb_xrm_database_t* db = xcb_xrm_database_from_resource_manager(c.get(), c.screen());
    if (db == nullptr) return fallback;
    int dpi = fallback;
    char* value = nullptr;
    if (xcb_xrm_resource_get_string(db, "Xft.dpi", nullptr, &value) >= 0 && value != nullptr) {
        // Desktops write it as a real number ("96.0", "144.5").
        char* end = nullptr;
        const double d = std::strtod(value, &end);
        if (end != value && d >= 24 && d <= 960) dpi = static_cast<int>(std::lround(d));
    }
    std::free(value);
    xcb_xrm_database_free(db);
    return dpi;
}

namespace {

std::optional<xcb_window_t> check_window(connection& c, xcb_window_t on) {
    xcb_window_t w = XCB_NONE;
    xcb_generic_error_t* e = nullptr;
    const bool ok =
        xcb_ewmh_get_supporting_wm_check_reply(&c.ewmh(), xcb_ewmh_get_supporting_wm_check(&c.ewmh(), on), &w, &e) != 0;
    std::free(e); // a stale check window answers BadWindow: no window manager then
    if (!ok) return std::nullopt;
    return w;
}

} // namespace

bool window_manager_running(connection& c) {
    const auto w = check_window(c, c.root());
    if (!w || *w == XCB_NONE) return false;
    const auto self = check_window(c, *w);
    return self && *self == *w;
}

} // namespace display::x11
