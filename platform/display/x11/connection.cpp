#include "platform/display/x11/connection.h"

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
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        error = std::string("cannot open X display \"") + name + "\"";
        return nullptr;
    }
    std::unique_ptr<connection> conn(new connection(c, screen_number));
    if (conn->screen_ == nullptr) {
        error = std::string("X display \"") + name + "\" has no screen " + std::to_string(screen_number);
        return nullptr;
    }
    if (!conn->intern_atoms()) {
        error = std::string("the connection to X display \"") + name + "\" broke while starting";
        return nullptr;
    }
    return conn;
}

connection::connection(xcb_connection_t* c, int screen_number) : c_(c), screen_number_(screen_number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it))
        if (i == screen_number) screen_ = it.data;
}

connection::~connection() {
    if (ewmh_ready_) xcb_ewmh_connection_wipe(&ewmh_);
    xcb_disconnect(c_);
}

bool connection::intern_atoms() {
    // Every request goes out before the first reply is read: one round trip for all of them.
    xcb_intern_atom_cookie_t* ewmh_cookies = xcb_ewmh_init_atoms(c_, &ewmh_);
    struct wanted {
        const char* name;
        xcb_atom_t* into;
    } const ours[] = {{"WM_DELETE_WINDOW", &atoms_.wm_delete_window},
                      {"WM_STATE", &atoms_.wm_state},
                      {"_MOTIF_WM_HINTS", &atoms_.motif_wm_hints}};
    xcb_intern_atom_cookie_t cookies[std::size(ours)];
    for (std::size_t i = 0; i < std::size(ours); ++i)
        cookies[i] = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(ours[i].name)), ours[i].name);

    // The replies function frees the cookie array whatever happens.
    ewmh_ready_ = xcb_ewmh_init_atoms_replies(&ewmh_, ewmh_cookies, nullptr) != 0;
    bool ok = ewmh_ready_;
    for (std::size_t i = 0; i < std::size(ours); ++i) {
        reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c_, cookies[i], nullptr));
        if (r) *ours[i].into = r->atom;
        else ok = false;
    }
    return ok && !broken();
}

} // namespace display::x11
