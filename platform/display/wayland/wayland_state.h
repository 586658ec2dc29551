// What the Wayland backend's parts share: the connection and the compositor's globals, the
// outputs and seats it announced, the top-level windows, and the events translated but not yet
// handed to the window manager.
#pragma once

#include "platform/display/backend.h"
#include "platform/display/wayland/frame.h"
#include "platform/display/wayland/shm_buffer.h"

#include <fractional-scale-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xdg-activation-v1-client-protocol.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace display::wayland {

class keyboard;
class pointer;

struct wayland_state;
struct output_info {
    wayland_state* s = nullptr;
    wl_output* proxy = nullptr;
    std::uint32_t name = 0; // the global's
    int scale = 1;
    int pending_scale = 1;      // said, and taken once the compositor is done describing the output
    std::optional<RECT> screen; // from the current mode
};

struct wayland_state;
struct seat_info {
    wayland_state* s = nullptr;
    wl_seat* proxy = nullptr;
    std::uint32_t name = 0;
    std::unique_ptr<keyboard> keys;
    std::unique_ptr<pointer> mouse;
    ~seat_info();
};

// A top-level window: a surface with the xdg_toplevel role while it is shown (the roles go when it
// is hidden, so that showing it again starts afresh with a configure), and the buffers its
// frames travel in.
struct toplevel {
    toplevel() = default;
    ~toplevel(); // lets go of the window's roles, buffers and surface
    toplevel(const toplevel&) = delete;
    toplevel& operator=(const toplevel&) = delete;

    wayland_state* s = nullptr;
    window_id id = 0;
    window_traits traits;
    wl_surface* surface = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_toplevel* role = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    bool configured = false;         // the first configure of this showing has been acknowledged
    std::vector<wl_output*> outputs; // the outputs the surface is on, as the compositor says
    // Where the compositor offers fractional scales and viewports: the scale it prefers for the
    // window, in 120ths (0 until it says), and the viewport that shows the buffer at the window's
    // size in logical pixels.
    wp_fractional_scale_v1* fraction_object = nullptr;
    wp_viewport* viewport = nullptr;
    int preferred = 0;
    int laid_out_at = 0; // the scale the buffers' layout was made for, in 120ths
    cursor_shape cursor = cursor_shape::arrow;

    // The frames: the newest is in buffers[newest]; each other buffer owes the areas that
    // changed since it was last written.
    std::vector<std::unique_ptr<shm_buffer>> buffers;
    int newest = -1;
    int width = 0, height = 0; // of the program's surface, in its pixels
    gdi::region unshown;       // changed in the newest buffer since the compositor last had one
    bool newest_committed = false;
    // The program has begun drawing a frame in the newest buffer and not yet presented it.
    bool drawing = false;

    // Where the compositor draws no frame, the window draws its own around the client area.
    bool framed = false;
    frame_layout layout; // of the buffers: the client area alone when not framed
    frame_state chrome_state;
    gdi::surface chrome;            // the frame's pixels, as large as the buffers
    bool active_configured = false; // the last configure's activated state
};

struct wayland_state {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    std::uint32_t compositor_version = 0;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    xdg_activation_v1* activation = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractional = nullptr;
    // The launcher's token (XDG_ACTIVATION_TOKEN): the first window shown asks for activation with
    // it, once; a token is good for one request.
    std::string activation_token;
    std::vector<std::unique_ptr<output_info>> outputs;
    std::vector<std::unique_ptr<seat_info>> seats;
    std::map<window_id, std::unique_ptr<toplevel>> windows;
    std::deque<event> queue;
    // The scale the program draws at: at first the largest of the outputs', then the largest of
    // the outputs its windows are on (follow_scale).
    int scale = 1;
    // Once the compositor prefers a fractional scale for a window (it offers wp_fractional_scale_v1
    // and wp_viewporter): the largest of those, in 120ths; the program draws at it in buffers of
    // scale 1 that a viewport shows at the window's logical size, and `scale` is 1. 0 before.
    int fraction = 0;
    // The scale of the buffers: 1 where a viewport scales them.
    int buffer_scale() const { return fraction != 0 ? 1 : scale; }
    int scale_120ths() const { return fraction != 0 ? fraction : scale * 120; }
    wl_cursor_theme* cursor_theme = nullptr;
    bool cursor_theme_tried = false;
    int cursor_theme_pixels = 0; // the size it was loaded at
    bool started = false;        // the first frame is out: what it did not need may be done now
    // The time, for key repeat (tests move it themselves).
    clock::time_point (*now)() = &clock::now;

    toplevel* find(const wl_surface* surface) {
        if (surface == nullptr) return nullptr;
        for (auto& [id, w] : windows)
            if (w->surface == surface) return w.get();
        return nullptr;
    }
    toplevel* find_id(window_id id) {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : it->second.get();
    }
    void push(const event& e) { queue.push_back(e); }
};

// The compositor's globals as they come and go (globals.cpp).
void listen_to_registry(wayland_state& s);
void forget_globals(wayland_state& s);

// The scale the program draws at, again from the outputs its windows are on and their scales; a
// change is told to the window manager as a new DPI. While no window is on an output, the scale
// stays as it is.
void follow_scale(wayland_state& s);

// Showing, hiding and presenting a top-level window (toplevel.cpp).
void listen_to_surface(toplevel& w);
void show_toplevel(toplevel& w);
void hide_toplevel(toplevel& w);
void present_frame(toplevel& w, const gdi::surface& pixels, const gdi::region& dirty);
// The window's surface in a new buffer (nothing when there is no memory for one), and the program
// about to draw in `pixels`: moved to a buffer the compositor does not hold, when it is in one it
// holds or in none.
std::optional<gdi::surface> make_buffer_surface(toplevel& w, int width, int height);
void begin_drawing(toplevel& w, gdi::surface& pixels);
void set_fixed_size(toplevel& w);
// A frame the first configure held back for a new DPI, committed: the program is about to wait,
// and the window did not draw again.
void commit_held(toplevel& w);
// The window's own frame changed (its title, activation or close box): drawn and shown.
void update_frame(toplevel& w);

} // namespace display::wayland
