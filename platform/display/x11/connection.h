// The X connection every part of the X11 backend shares: the xcb connection and its screen, the
// atoms the backend speaks with the window manager and launchers, and owning wrappers for what
// xcb hands out.
#pragma once

#include "platform/display/x11/property_values.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace display::x11 {

// Every reply and event from xcb is malloc'd and ours to free.
struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using reply = std::unique_ptr<T, free_deleter>;

// A property's bytes as far as its reply holds them. The server states the value's length and the
// reply's apart, and xcb reads the reply by the second: a value said to be longer than its reply
// is cut to what came.
inline std::span<const std::uint8_t> property_bytes(const xcb_get_property_reply_t* r) {
    const std::uint64_t stated = std::uint64_t{r->value_len} * (r->format / 8u);
    const std::uint64_t held = std::uint64_t{r->length} * 4;
    return {static_cast<const std::uint8_t*>(xcb_get_property_value(r)),
            static_cast<std::size_t>(std::min(stated, held))};
}

// A property as the server gave it, for the readers of property_values.h; unset without a reply.
inline property_value value_of(const xcb_get_property_reply_t* r) {
    if (r == nullptr) return {};
    return {r->type, r->format, property_bytes(r)};
}

// The atoms the backend uses beyond the predefined ones, all interned together as the
// connection is made (ICCCM, EWMH, startup notification, Motif's hints): the handful it names,
// rather than a library's whole EWMH set, which it would pay for in requests and replies.
struct atoms {
    xcb_atom_t wm_protocols = XCB_NONE;
    xcb_atom_t wm_delete_window = XCB_NONE;
    xcb_atom_t wm_state = XCB_NONE;
    xcb_atom_t utf8_string = XCB_NONE;
    xcb_atom_t net_wm_name = XCB_NONE;
    xcb_atom_t net_wm_pid = XCB_NONE;
    xcb_atom_t net_wm_ping = XCB_NONE;
    xcb_atom_t net_wm_user_time = XCB_NONE;
    xcb_atom_t net_wm_window_type = XCB_NONE;
    xcb_atom_t net_wm_window_type_dialog = XCB_NONE;
    xcb_atom_t net_wm_window_type_normal = XCB_NONE;
    xcb_atom_t net_wm_state = XCB_NONE;
    xcb_atom_t net_wm_state_modal = XCB_NONE;
    xcb_atom_t net_wm_state_skip_taskbar = XCB_NONE;
    xcb_atom_t net_wm_state_hidden = XCB_NONE;
    xcb_atom_t net_active_window = XCB_NONE;
    xcb_atom_t net_frame_extents = XCB_NONE;
    xcb_atom_t net_supporting_wm_check = XCB_NONE;
    xcb_atom_t net_workarea = XCB_NONE;
    xcb_atom_t net_startup_id = XCB_NONE;
    xcb_atom_t net_startup_info_begin = XCB_NONE;
    xcb_atom_t net_startup_info = XCB_NONE;
    xcb_atom_t motif_wm_hints = XCB_NONE;
};

class connection {
public:
    // Connects to $DISPLAY and asks for the atoms; nothing (and `error` set) when there is no
    // display to be had. Other questions can go out before `receive_atoms` reads the answers,
    // so that they all share one round trip.
    static std::unique_ptr<connection> open(std::string& error);
    // The same over a connection already made (its setup block read), which it takes over
    // whatever happens; `name` names the display in `error`.
    static std::unique_ptr<connection> adopt(xcb_connection_t* c, int screen_number, const std::string& name,
                                             std::string& error);
    // False when the connection broke before every atom was known.
    bool receive_atoms();
    ~connection();
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    xcb_connection_t* get() const { return c_; }
    xcb_screen_t* screen() const { return screen_; }
    int screen_number() const { return screen_number_; }
    xcb_window_t root() const { return screen_->root; }
    const atoms& atom() const { return atoms_; }
    // True once the server has gone away (or the stream broke); xcb then ignores every request.
    bool broken() const { return xcb_connection_has_error(c_) != 0; }

    // An event read while waiting for something else, kept for the display's own reading.
    void keep(reply<xcb_generic_event_t> e) { kept_.push_back(std::move(e)); }
    // The next event read: the kept ones first, then what xcb has; nothing without waiting.
    reply<xcb_generic_event_t> next_event() {
        if (kept_.empty()) return reply<xcb_generic_event_t>(xcb_poll_for_event(c_));
        reply<xcb_generic_event_t> e = std::move(kept_.front());
        kept_.pop_front();
        return e;
    }

private:
    connection(xcb_connection_t* c, int screen_number);
    void ask_atoms();

    xcb_connection_t* c_;
    int screen_number_;
    xcb_screen_t* screen_ = nullptr;
    atoms atoms_;
    std::vector<xcb_intern_atom_cookie_t> cookies_; // asked, not yet received
    bool atoms_known_ = false;
    std::deque<reply<xcb_generic_event_t>> kept_;
};

} // namespace display::x11
