// The X connection every part of the X11 backend shares: the xcb connection and its screen, the
// EWMH atom set and the few atoms EWMH does not cover, and owning wrappers for what xcb hands out.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace display::x11 {

// Every reply and event from xcb is malloc'd and ours to free.
struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using reply = std::unique_ptr<T, free_deleter>;

struct atoms {
    xcb_atom_t wm_delete_window = XCB_NONE;
    xcb_atom_t wm_state = XCB_NONE;
    xcb_atom_t motif_wm_hints = XCB_NONE;
};

class connection {
public:
    // Connects to $DISPLAY; nothing (and `error` set) when there is no display to be had.
    static std::unique_ptr<connection> open(std::string& error);
    ~connection();
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    xcb_connection_t* get() const { return c_; }
    xcb_screen_t* screen() const { return screen_; }
    int screen_number() const { return screen_number_; }
    xcb_window_t root() const { return screen_->root; }
    xcb_ewmh_connection_t& ewmh() { return ewmh_; }
    const atoms& atom() const { return atoms_; }
    // True once the server has gone away (or the stream broke); xcb then ignores every request.
    bool broken() const { return xcb_connection_has_error(c_) != 0; }

private:
    connection(xcb_connection_t* c, int screen_number);
    bool intern_atoms();

    xcb_connection_t* c_;
    int screen_number_;
    xcb_screen_t* screen_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmh_ready_ = false;
    atoms atoms_;
};

} // namespace display::x11
