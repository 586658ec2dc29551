#include "platform/display/x11/desktop.h"
#include "platform/display/x11/x11_state.h"

namespace display::x11 {

void request_activation(x11_state& s, x11_window& w, bool just_mapped) {
    connection& c = *s.conn;
    if (window_manager_running(c)) {
        if (just_mapped) return;
        const xcb_atom_t active = c.ewmh()._NET_ACTIVE_WINDOW;
        reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c.get(), xcb_get_property(c.get(), 0, c.root(), active, XCB_ATOM_WINDOW, 0, 1), nullptr));
        const xcb_window_t current = window_value(value_of(r.get())).value_or(XCB_NONE);
        xcb_ewmh_request_change_active_window(&c.ewmh(), c.screen_number(), w.xid, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL,
                                              s.user_time, current);
    } else {
        // Without a window manager nobody else hands out the keyboard; when the window goes
        // away it returns to wherever the pointer is.
        xcb_set_input_focus(c.get(), XCB_INPUT_FOCUS_POINTER_ROOT, w.xid, s.last_time);
    }
}

} // namespace display::x11
