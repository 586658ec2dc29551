/*
 * Opens or takes over an xcb connection, checks it, and interns the backend's atoms. open reads
 * DISPLAY and connects, then hands the result to adopt, which turns away a broken connection or
 * setup block, builds the connection (whose constructor picks the screen) and sends every intern
 * request at once. receive_atoms later reads those replies in the order of our_atoms and fills the
 * atoms through member pointers. It must follow ask_atoms, and a second call only reports the
 * first one's outcome.
 */
#include "platform/display/x11/connection.h"

#include "platform/display/x11/setup_reply.h"

#include <cstring>

namespace display::x11 {

std::unique_ptr<connection> connection::open(std::string& error) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        error = "no X display: DISPLAY is not set";
        return nullptr;
    }
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(name, &screen_number);
    // xcb_connect returns a connection object even when it fails; the error state says whether it
    // can be used, and it still has to be disconnected.
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        error = std::string("cannot open X display \"") + name + "\"";
        return nullptr;
    }
    return adopt(c, screen_number, name, error);
}

std::unique_ptr<connection> connection::adopt(xcb_connection_t* c, int screen_number, const std::string& name,
                                              std::string& error) {
    // Checked again because a caller may hand over a connection made elsewhere.
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        error = "cannot open X display \"" + name + "\"";
        return nullptr;
    }
    // Before anything walks it: xcb and its helpers trust every count in it.
    if (!setup_reply_fits(xcb_get_setup(c))) {
        xcb_disconnect(c);
        error = "X display \"" + name + "\" sent a broken setup reply";
        return nullptr;
    }
    std::unique_ptr<connection> conn(new connection(c, screen_number));
    // Returning here deletes conn, whose destructor disconnects c.
    if (conn->screen_ == nullptr) {
        error = "X display \"" + name + "\" has no screen " + std::to_string(screen_number);
        return nullptr;
    }
    // Only the requests go out here; receive_atoms reads the replies.
    conn->ask_atoms();
    return conn;
}

connection::connection(xcb_connection_t* c, int screen_number) : c_(c), screen_number_(screen_number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // screen_ stays null when screen_number is past the last root, say screen 2 on a display with
    // roots 0 and 1.
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it))
        if (i == screen_number) screen_ = it.data;
}

// Unanswered questions need nothing: their replies are dropped with the connection.
connection::~connection() { xcb_disconnect(c_); }

namespace {

struct wanted_atom {
    const char* name;
    // Which member of atoms the reply fills, written through atoms_.*into.
    xcb_atom_t atoms::*into;
};
// The order matters: cookies_[i] is matched with our_atoms[i] when the replies are read.
constexpr wanted_atom our_atoms[] = {
    {"WM_PROTOCOLS", &atoms::wm_protocols},
    {"WM_DELETE_WINDOW", &atoms::wm_delete_window},
    {"WM_STATE", &atoms::wm_state},
    {"UTF8_STRING", &atoms::utf8_string},
    {"_NET_WM_NAME", &atoms::net_wm_name},
    {"_NET_WM_PID", &atoms::net_wm_pid},
    {"_NET_WM_PING", &atoms::net_wm_ping},
    {"_NET_WM_USER_TIME", &atoms::net_wm_user_time},
    {"_NET_WM_WINDOW_TYPE", &atoms::net_wm_window_type},
    {"_NET_WM_WINDOW_TYPE_DIALOG", &atoms::net_wm_window_type_dialog},
    {"_NET_WM_WINDOW_TYPE_NORMAL", &atoms::net_wm_window_type_normal},
    {"_NET_WM_STATE", &atoms::net_wm_state},
    {"_NET_WM_STATE_MODAL", &atoms::net_wm_state_modal},
    {"_NET_WM_STATE_SKIP_TASKBAR", &atoms::net_wm_state_skip_taskbar},
    {"_NET_WM_STATE_HIDDEN", &atoms::net_wm_state_hidden},
    {"_NET_ACTIVE_WINDOW", &atoms::net_active_window},
    {"_NET_FRAME_EXTENTS", &atoms::net_frame_extents},
    {"_NET_SUPPORTING_WM_CHECK", &atoms::net_supporting_wm_check},
    {"_NET_WORKAREA", &atoms::net_workarea},
    {"_NET_STARTUP_ID", &atoms::net_startup_id},
    {"_NET_STARTUP_INFO_BEGIN", &atoms::net_startup_info_begin},
    {"_NET_STARTUP_INFO", &atoms::net_startup_info},
    {"_MOTIF_WM_HINTS", &atoms::motif_wm_hints},
};

} // namespace

void connection::ask_atoms() {
    for (const wanted_atom& a : our_atoms)
        cookies_.push_back(xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(a.name)), a.name));
}

bool connection::receive_atoms() {
    // A later call gives the first call's result, unless the connection has since broken.
    if (cookies_.empty()) return atoms_known_ && !broken();
    bool ok = true;
    for (std::size_t i = 0; i < cookies_.size(); ++i) {
        reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c_, cookies_[i], nullptr));
        // A missing reply leaves that atom at XCB_NONE, but the loop still reads the rest so that
        // no reply is left waiting.
        if (r) atoms_.*our_atoms[i].into = r->atom;
        else ok = false;
    }
    cookies_.clear();
    atoms_known_ = ok;
    return ok && !broken();
}

} // namespace display::x11
