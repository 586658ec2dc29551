#include "platform/display/x11/desktop.h"
#include "platform/display/x11/x11_state.h"

namespace display::x11 {

void request_activation(x11_state& s, x11_window& w, bool just_mapped) {
    connection& c = *s.conn;
    if (window_manager_running(c)) {
        if (just_mapped) return;
        const xcb_atom_t active = c.atom().net_active_window;
        reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c.get(), xcb_get_property(c.get(), 0, c.root(), active, XCB_ATOM_WINDOW, 0, 1), nullptr));
        const xcb_window_t current = window_value(value_of(r.get())).value_or(XCB_NONE);
        // EWMH: a message to the root, from a normal application (source 1), with the user's
        // time and the window it thinks is active, for the window manager to grant or refuse.
        xcb_client_message_event_t ask{};
        ask.response_type = XCB_CLIENT_MESSAGE;
        ask.format = 32;
        ask.window = w.xid;
        ask.type = active;
        ask.data.data32[0] = 1;
        ask.data.data32[1] = s.user_time;
        ask.data.data32[2] = current;
        xcb_send_event(c.get(), 0, c.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&ask));
    } else {
        // Without a window manager nobody else hands out the keyboard; when the window goes
        // away it returns to wherever the pointer is.
        xcb_set_input_focus(c.get(), XCB_INPUT_FOCUS_POINTER_ROOT, w.xid, s.last_time);
    }
}

} // namespace display::x11
