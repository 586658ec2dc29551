// One pointer of a seat: where it is over which window, its buttons, and the cursor it shows
// there, from the desktop's cursor theme through wayland-cursor.
#pragma once

#include "platform/display/backend.h"

#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

namespace display::wayland {

struct wayland_state;
struct toplevel;

class pointer {
public:
    pointer(wayland_state& s, wl_seat* seat);
    ~pointer();
    pointer(const pointer&) = delete;
    pointer& operator=(const pointer&) = delete;

    // The window's cursor changed: shown at once if the pointer is over it.
    void cursor_changed(const toplevel& w);
    // The window is going.
    void forget(window_id id);
    // The program's scale changed: the cursor shown is shown again at the size it now asks.
    void scale_changed();

    // ---- What the compositor says (public for the listener and for tests) ----
    void on_enter(std::uint32_t serial, wl_surface* surface, std::int32_t x, std::int32_t y);
    void on_leave();
    void on_motion(std::int32_t x, std::int32_t y);
    void on_button(std::uint32_t serial, std::uint32_t button, bool down);

private:
    void show_cursor(cursor_shape shape);
    void show_from(wl_cursor_theme* t, cursor_shape shape);
    modifier held() const;
    toplevel* window() const;
    // A button on the window's own frame: the caption moves the window, the close box closes it.
    void on_frame_button(toplevel& w, std::uint32_t serial, int button, bool down);

    wayland_state& s_;
    wl_seat* seat_ = nullptr;
    wl_pointer* proxy_ = nullptr;
    wl_surface* cursor_surface_ = nullptr;
    wp_viewport* cursor_view_ = nullptr; // where the compositor offers viewports
    window_id over_ = 0;
    std::uint32_t enter_serial_ = 0;
    int x_ = 0, y_ = 0;      // in the buffer's pixels
    bool in_client_ = false; // over the client area, not the window's own frame
    bool close_pressed_ = false;
};

} // namespace display::wayland
