// What the X11 backend's parts share: the connection and its helpers, the top-level windows by
// their X ids, and the events translated but not yet handed to the window manager.
#pragma once

#include "platform/display/backend.h"
#include "platform/display/x11/connection.h"
#include "platform/display/x11/cursors.h"
#include "platform/display/x11/desktop.h"
#include "platform/display/x11/keyboard.h"
#include "platform/display/x11/launch.h"
#include "platform/display/x11/pixel_format.h"
#include "platform/display/x11/presenter.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace display::x11 {

struct x11_window {
    window_id id = 0;
    xcb_window_t xid = XCB_NONE;
    window_traits traits;
    bool asked_mapped = false; // what the program wants
    bool map_pending = false;  // shown, and to be mapped with its first frame
    bool mapped = false;       // what the server last said
    bool activate_when_mapped = false;
    bool framed = false;              // mapped once: the size hints place the frame (set_size_hints)
    bool wm_state_iconic = false;     // WM_STATE says IconicState
    bool net_hidden = false;          // _NET_WM_STATE has _NET_WM_STATE_HIDDEN
    bool unmapped_by_desktop = false; // unmapped while the program wanted it shown
    bool minimized = false;           // as last reported
    // Changed before the program's first wait, and read then (read_held_back_states).
    bool wm_state_unread = false;
    bool net_wm_state_unread = false;
    bool focused = false;
    xcb_window_t parent = XCB_NONE; // the root, or the window manager's frame around it
    RECT placed{};                  // where it is as the program last knew it (client area, screen)
    cursor_shape cursor = cursor_shape::arrow;
    bool cursor_shown = false;         // `cursor` is set on the window
    std::unique_ptr<presenter> pixels; // puts the program's frames into the window
};

struct x11_state {
    std::unique_ptr<connection> conn;
    pixel_format format;
    bool shm = false;
    std::unique_ptr<keyboard> keys;
    std::unique_ptr<cursors> cursor_set;
    std::map<xcb_window_t, x11_window> windows;
    // Windows of ours that another client destroyed: requests about them that crossed their
    // destruction fail, and that is no fault of ours.
    std::set<xcb_window_t> destroyed_by_others;
    std::deque<event> queue;
    // The program has waited once: its first frame is out.
    bool started = false;
    // The desktop's geometry as asked with the connection (its answers, once read): until the
    // program has started, it answers the questions about the screen and the work area.
    std::optional<desktop_questions> geometry_asked;
    std::optional<desktop_geometry> geometry_at_start;
    // The server time of the latest event with one: focus set without a window manager quotes it.
    xcb_timestamp_t last_time = XCB_CURRENT_TIME;
    // The time of the user's latest action (a key, a button, or the launch): what a window manager
    // is told when asked for the focus, so that it can refuse a program that would steal it.
    xcb_timestamp_t user_time = XCB_CURRENT_TIME;
    // The desktop's launch, until the window that ends it is mapped.
    launch launched;
    xcb_window_t launch_window = XCB_NONE;
    // The newest _NET_WM_PING of each window among the events read together, answered once they
    // are all read (answer_pings).
    std::vector<xcb_client_message_event_t> pings;

    x11_window* find(xcb_window_t xid) {
        auto it = windows.find(xid);
        return it == windows.end() ? nullptr : &it->second;
    }
    x11_window* find_id(window_id id) {
        for (auto& [xid, w] : windows)
            if (w.id == id) return &w;
        return nullptr;
    }
    void push(event e) { queue.push_back(e); }
};

// Brings a mapped window to the foreground: through the window manager when one runs (as an
// application's request, with the user's time), directly otherwise. A window just mapped is left
// to the window manager, which decides by its own rules and the user's time whether a new window
// takes the focus.
void request_activation(x11_state& s, x11_window& w, bool just_mapped);

// Turns one X event into backend events (or answers it on the spot).
void translate_event(x11_state& s, const xcb_generic_event_t* e);
// Reads the window states whose changes came before the program first waited: during the start
// a read would be a round trip before the first frame, for a state that matters only once the
// window is up.
void read_held_back_states(x11_state& s);
// Answers the pings kept by translate_event. A window manager waits for one answer at a time; a
// client that sends a flood of pings gets the newest of each batch answered, and the program's
// memory stays as it was: answering each at once made xcb, blocked writing the answers, read and
// keep every event still coming (a million pings left the notice holding 54 MB).
void answer_pings(x11_state& s);

} // namespace display::x11
