// One small function per kind of X event. Most become one backend event; Expose, ping and
// keymap changes are answered here and reach the window manager not at all.
#include "platform/display/x11/window_properties.h"
#include "platform/display/x11/x11_state.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace display::x11 {

namespace {

modifier modifiers_of_state(std::uint16_t state) {
    modifier m = modifier::none;
    if ((state & XCB_MOD_MASK_SHIFT) != 0) m = m | modifier::shift;
    if ((state & XCB_MOD_MASK_CONTROL) != 0) m = m | modifier::control;
    if ((state & XCB_MOD_MASK_1) != 0) m = m | modifier::alt;
    return m;
}

void on_key(x11_state& s, const xcb_key_press_event_t* e, bool down) {
    x11_window* w = s.find(e->event);
    if (w == nullptr) return;
    s.last_time = s.user_time = e->time;
    auto k = s.keys->translate(e->detail, e->state, down);
    if (!k) return;
    event out{down ? event::type::key_down : event::type::key_up, w->id};
    out.virtual_key = k->key.virtual_key;
    out.scan_code = k->key.scan.code;
    out.extended = k->key.scan.extended;
    out.character = k->key.character;
    out.modifiers = k->key.modifiers;
    out.repeat = k->repeat;
    out.keysym = k->key.keysym;
    out.key_code = e->detail;
    out.key_state = e->state;
    out.time = e->time;
    s.push(out);
}

void on_button(x11_state& s, const xcb_button_press_event_t* e, bool down) {
    x11_window* w = s.find(e->event);
    // Buttons 4 to 7 are the wheel's steps; the window manager has no use for them.
    if (w == nullptr || e->detail < 1 || e->detail > 3) return;
    s.last_time = s.user_time = e->time;
    event out{down ? event::type::button_down : event::type::button_up, w->id};
    out.button = e->detail;
    out.x = e->event_x;
    out.y = e->event_y;
    out.modifiers = modifiers_of_state(e->state);
    s.push(out);
}

void on_motion(x11_state& s, const xcb_motion_notify_event_t* e) {
    x11_window* w = s.find(e->event);
    if (w == nullptr) return;
    s.last_time = e->time;
    event out{event::type::mouse_move, w->id};
    out.x = e->event_x;
    out.y = e->event_y;
    out.modifiers = modifiers_of_state(e->state);
    s.push(out);
}

void on_expose(x11_state& s, const xcb_expose_event_t* e) {
    x11_window* w = s.find(e->window);
    if (w == nullptr || !w->pixels) return;
    w->pixels->redraw({e->x, e->y, e->x + e->width, e->y + e->height},
                      reinterpret_cast<const xcb_generic_event_t*>(e)->full_sequence);
}

void on_focus(x11_state& s, const xcb_focus_in_event_t* e, bool in) {
    x11_window* w = s.find(e->event);
    if (w == nullptr) return;
    // A grab (a window manager's key binding, a menu) lends the keyboard and gives it back;
    // the focus itself stays. Pointer-focus details concern other windows.
    if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB) return;
    if (e->detail == XCB_NOTIFY_DETAIL_POINTER || e->detail == XCB_NOTIFY_DETAIL_INFERIOR) return;
    if (w->focused == in) return;
    w->focused = in;
    if (!in) s.keys->forget_pressed_keys();
    s.push({in ? event::type::focus_in : event::type::focus_out, w->id});
}

// The window is minimised when the desktop says so in either of its ways, or has unmapped it
// while the program wanted it shown.
void report_iconic_state(x11_state& s, x11_window& w) {
    const bool iconic = w.wm_state_iconic || w.net_hidden || w.unmapped_by_desktop;
    if (iconic == w.minimized) return;
    w.minimized = iconic;
    s.push({iconic ? event::type::minimized : event::type::restored, w.id});
}

void on_map(x11_state& s, const xcb_map_notify_event_t* e) {
    x11_window* w = s.find(e->window);
    if (w == nullptr) return;
    w->mapped = true;
    w->unmapped_by_desktop = false;
    const bool first_map = !w->framed;
    if (w->xid == s.launch_window) {
        end_launch(*s.conn, w->xid, s.launched);
        s.launched = {};
        s.launch_window = XCB_NONE;
    }
    if (!w->framed) {
        // The window manager has placed the window where the program put its client area; the
        // desktop's own moves from now on place the frame.
        w->framed = true;
        const frame_extents around = read_frame_extents(*s.conn, w->xid);
        set_size_hints(*s.conn, w->xid, w->traits, &around);
    }
    if (w->activate_when_mapped) {
        w->activate_when_mapped = false;
        request_activation(s, *w, first_map);
    }
    report_iconic_state(s, *w);
}

void on_unmap(x11_state& s, const xcb_unmap_notify_event_t* e) {
    x11_window* w = s.find(e->window);
    if (w == nullptr) return;
    w->mapped = false;
    w->focused = false;
    if (w->asked_mapped) {
        w->unmapped_by_desktop = true;
        report_iconic_state(s, *w);
    }
}

reply<xcb_get_property_reply_t> get_property(connection& c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                             std::uint32_t longs) {
    return reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c.get(), xcb_get_property(c.get(), 0, w, property, type, 0, longs), nullptr));
}

void read_wm_state(x11_state& s, x11_window& w) {
    connection& c = *s.conn;
    const xcb_atom_t wm_state = c.atom().wm_state;
    w.wm_state_iconic = wm_state_iconic(value_of(get_property(c, w.xid, wm_state, wm_state, 2).get()), wm_state);
}

void read_net_wm_state(x11_state& s, x11_window& w) {
    connection& c = *s.conn;
    // A window has a handful of states; a longer list is not a window manager's doing.
    const auto states = get_property(c, w.xid, c.atom().net_wm_state, XCB_ATOM_ATOM, 1024);
    w.net_hidden = net_wm_state_has(value_of(states.get()), c.atom().net_wm_state_hidden);
}

void on_property(x11_state& s, const xcb_property_notify_event_t* e) {
    x11_window* w = s.find(e->window);
    if (w == nullptr) return;
    s.last_time = e->time;
    // Our own _NET_WM_STATE comes back this way as the window is made.
    if (!s.started) {
        if (e->atom == s.conn->atom().wm_state) w->wm_state_unread = true;
        else if (e->atom == s.conn->atom().net_wm_state) w->net_wm_state_unread = true;
        return;
    }
    if (e->atom == s.conn->atom().wm_state) read_wm_state(s, *w);
    else if (e->atom == s.conn->atom().net_wm_state) read_net_wm_state(s, *w);
    else return;
    report_iconic_state(s, *w);
}

// Another client destroyed the window (we hear of our own destructions only after forgetting
// the window). It is forgotten at once, so that nothing more is asked about it; what was
// reported about it and not yet handed on no longer matters.
void on_destroy(x11_state& s, const xcb_destroy_notify_event_t* e) {
    x11_window* w = s.find(e->window);
    if (w == nullptr) return;
    const window_id id = w->id;
    std::erase_if(s.queue, [&](const event& q) { return q.window == id; });
    s.push({event::type::destroyed, id});
    s.destroyed_by_others.insert(e->window);
    s.windows.erase(e->window);
}

void on_reparent(x11_state& s, const xcb_reparent_notify_event_t* e) {
    if (x11_window* w = s.find(e->window)) w->parent = e->parent;
}

// Where the window's client area is on the screen. While the window is the root's child, the
// event says so. Inside a window manager's frame the server's event gives it within the frame, and
// the window manager's own (sent) notice is not to be trusted with it: icewm's, as it takes in a
// window of static gravity, names a place 19 pixels below where the window is. The server is asked.
std::optional<POINT> screen_position(x11_state& s, const x11_window& w, const xcb_configure_notify_event_t* e) {
    if (w.parent == s.conn->root()) return POINT{e->x, e->y};
    connection& c = *s.conn;
    xcb_generic_error_t* error = nullptr;
    reply<xcb_translate_coordinates_reply_t> r(
        xcb_translate_coordinates_reply(c.get(), xcb_translate_coordinates(c.get(), w.xid, c.root(), 0, 0), &error));
    std::free(error); // destroyed meanwhile: its DestroyNotify follows
    if (!r) return std::nullopt;
    return POINT{r->dst_x, r->dst_y};
}

void on_configure(x11_state& s, const xcb_configure_notify_event_t* e) {
    x11_window* w = s.find(e->window);
    if (w == nullptr || e->event != e->window) return;
    RECT placed = w->placed;
    if (const auto at = screen_position(s, *w, e)) placed = {at->x, at->y, at->x, at->y};
    placed.right = placed.left + e->width;
    placed.bottom = placed.top + e->height;
    const RECT& was = w->placed;
    if (placed.left == was.left && placed.top == was.top && placed.right == was.right && placed.bottom == was.bottom)
        return;
    w->placed = placed;
    w->traits.frame = placed;
    event out{event::type::placed, w->id};
    out.x = placed.left;
    out.y = placed.top;
    out.width = e->width;
    out.height = e->height;
    s.push(out);
}

void on_client_message(x11_state& s, const xcb_client_message_event_t* e) {
    x11_window* w = s.find(e->window);
    connection& c = *s.conn;
    if (w == nullptr || e->type != c.atom().wm_protocols || e->format != 32) return;
    const xcb_atom_t protocol = e->data.data32[0];
    if (protocol == c.atom().wm_delete_window) {
        s.push({event::type::close_request, w->id});
    } else if (protocol == c.atom().net_wm_ping) {
        const auto same_window = [&](const xcb_client_message_event_t& p) { return p.window == e->window; };
        std::erase_if(s.pings, same_window);
        s.pings.push_back(*e);
    }
}

void on_error(const x11_state& s, const xcb_generic_error_t* e) {
    if (s.destroyed_by_others.contains(e->resource_id)) return;
    // Requests are not checked one by one; an error here is a fault of ours, worth a line.
    std::fprintf(stderr, "%s: X error %u on request %u.%u (resource 0x%x)\n", program_invocation_short_name,
                 e->error_code, e->major_code, e->minor_code, e->resource_id);
}

} // namespace

void read_held_back_states(x11_state& s) {
    for (auto& [xid, w] : s.windows) {
        if (!w.wm_state_unread && !w.net_wm_state_unread) continue;
        if (std::exchange(w.wm_state_unread, false)) read_wm_state(s, w);
        if (std::exchange(w.net_wm_state_unread, false)) read_net_wm_state(s, w);
        report_iconic_state(s, w);
    }
}

void answer_pings(x11_state& s) {
    connection& c = *s.conn;
    for (xcb_client_message_event_t pong : s.pings) {
        // A window destroyed meanwhile answers nothing.
        if (s.find(pong.window) == nullptr) continue;
        // The answer is the same message, sent back to the root window.
        pong.response_type = XCB_CLIENT_MESSAGE;
        pong.window = c.root();
        xcb_send_event(c.get(), 0, c.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&pong));
    }
    s.pings.clear();
}

void translate_event(x11_state& s, const xcb_generic_event_t* e) {
    for (auto& [xid, w] : s.windows)
        if (w.pixels) w.pixels->heard(e);
    const std::uint8_t type = e->response_type & 0x7F;
    if (type == 0) return on_error(s, reinterpret_cast<const xcb_generic_error_t*>(e));
    if (s.keys && type == s.keys->xkb_event_base()) return s.keys->handle_xkb_event(e);
    switch (type) {
    case XCB_KEY_PRESS: return on_key(s, reinterpret_cast<const xcb_key_press_event_t*>(e), true);
    case XCB_KEY_RELEASE: return on_key(s, reinterpret_cast<const xcb_key_release_event_t*>(e), false);
    case XCB_BUTTON_PRESS: return on_button(s, reinterpret_cast<const xcb_button_press_event_t*>(e), true);
    case XCB_BUTTON_RELEASE: return on_button(s, reinterpret_cast<const xcb_button_release_event_t*>(e), false);
    case XCB_MOTION_NOTIFY: return on_motion(s, reinterpret_cast<const xcb_motion_notify_event_t*>(e));
    case XCB_EXPOSE: return on_expose(s, reinterpret_cast<const xcb_expose_event_t*>(e));
    case XCB_FOCUS_IN: return on_focus(s, reinterpret_cast<const xcb_focus_in_event_t*>(e), true);
    case XCB_FOCUS_OUT: return on_focus(s, reinterpret_cast<const xcb_focus_out_event_t*>(e), false);
    case XCB_MAP_NOTIFY: return on_map(s, reinterpret_cast<const xcb_map_notify_event_t*>(e));
    case XCB_UNMAP_NOTIFY: return on_unmap(s, reinterpret_cast<const xcb_unmap_notify_event_t*>(e));
    case XCB_DESTROY_NOTIFY: return on_destroy(s, reinterpret_cast<const xcb_destroy_notify_event_t*>(e));
    case XCB_PROPERTY_NOTIFY: return on_property(s, reinterpret_cast<const xcb_property_notify_event_t*>(e));
    case XCB_CLIENT_MESSAGE: return on_client_message(s, reinterpret_cast<const xcb_client_message_event_t*>(e));
    case XCB_REPARENT_NOTIFY: return on_reparent(s, reinterpret_cast<const xcb_reparent_notify_event_t*>(e));
    case XCB_CONFIGURE_NOTIFY: return on_configure(s, reinterpret_cast<const xcb_configure_notify_event_t*>(e));
    default: return; // mapping changes (XKB reports those): nothing to do
    }
}

} // namespace display::x11
