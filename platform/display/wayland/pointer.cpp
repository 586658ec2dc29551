/*
 * Turns one seat's wl_pointer events into the window manager's mouse events and works the frame
 * drawn around each window. Positions arrive in surface coordinates and are turned into buffer
 * pixels at the program's whole or fractional scale. part_at on the window's layout then sorts
 * them: in the client area they become mouse_move and button events relative to the client's
 * corner, while on the frame a caption press starts an interactive move and the close box acts as
 * a button. The cursor comes from an Xcursor theme shared through the state, loaded again when the
 * scale changes its size, and is shown on this pointer's own surface.
 */
#include "platform/display/wayland/pointer.h"

#include "platform/display/wayland/compositor_values.h"
#include "platform/display/wayland/keyboard.h"
#include "platform/display/wayland/wayland_state.h"

#include <algorithm>
#include <cstdlib>

namespace display::wayland {

namespace {

// The listener's data is the pointer object itself, as given to wl_pointer_add_listener in the
// constructor.
pointer& self(void* data) { return *static_cast<pointer*>(data); }

void on_enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    self(data).on_enter(serial, surface, x, y);
}
void on_leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) { self(data).on_leave(); }
void on_motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) { self(data).on_motion(x, y); }
void on_button(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t button,
               std::uint32_t state) {
    // The serial is passed on because xdg_toplevel_move needs the serial of the press that starts
    // it.
    self(data).on_button(serial, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
}
// The wheel: the window manager has no use for it, as on X11.
void on_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
// Empty handlers fill the slots a version 5 seat's pointer can send; axis_value120 belongs to a
// later version than the one bound.
void on_frame(void*, wl_pointer*) {}
void on_axis_source(void*, wl_pointer*, std::uint32_t) {}
void on_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void on_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
constexpr wl_pointer_listener pointer_events{.enter = on_enter,
                                             .leave = on_leave,
                                             .motion = on_motion,
                                             .button = on_button,
                                             .axis = on_axis,
                                             .frame = on_frame,
                                             .axis_source = on_axis_source,
                                             .axis_stop = on_axis_stop,
                                             .axis_discrete = on_axis_discrete,
                                             .axis_value120 = nullptr};

// The theme the desktop names (XCURSOR_THEME, XCURSOR_SIZE), at the size the program's scale
// asks; loaded again when that size changes. The theme before stays the caller's to let go of,
// once no cursor surface shows its buffers.
wl_cursor_theme* theme(wayland_state& s, wl_cursor_theme*& replaced) {
    // The size is taken from XCURSOR_SIZE only when it is 1 to 256: "512", or text atoi reads as
    // 0, leaves 24.
    int size = 24;
    if (const char* given = std::getenv("XCURSOR_SIZE")) {
        const int n = std::atoi(given);
        if (n > 0 && n <= 256) size = n;
    }
    // The cursor_theme_tried flag keeps a load that failed at this size from being tried again on
    // every cursor change; only a new pixel size loads again.
    const int pixels = cursor_pixels_at(size, s.scale_120ths());
    if (s.cursor_theme_tried && s.cursor_theme_pixels == pixels) return s.cursor_theme;
    s.cursor_theme_tried = true;
    s.cursor_theme_pixels = pixels;
    // The old theme is handed back, not destroyed, because other pointers' cursor surfaces may
    // still show its buffers.
    replaced = s.cursor_theme;
    s.cursor_theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), pixels, s.shm);
    return s.cursor_theme;
}

wl_cursor* cursor_for(wl_cursor_theme* t, cursor_shape shape) {
    // Each shape by its names in the common themes, newest first.
    static constexpr const char* arrow[] = {"default", "left_ptr", nullptr};
    static constexpr const char* hand[] = {"pointer", "hand2", "hand1", nullptr};
    // The first name the theme has wins: a theme without "pointer" but with "hand2" gives hand2;
    // none gives null.
    for (const char* const* name = shape == cursor_shape::hand ? hand : arrow; *name != nullptr; ++name)
        if (wl_cursor* c = wl_cursor_theme_get_cursor(t, *name)) return c;
    return nullptr;
}

} // namespace

// seat_ is kept for xdg_toplevel_move. With a null seat the proxy stays null, so show_cursor does
// nothing.
pointer::pointer(wayland_state& s, wl_seat* seat) : s_(s), seat_(seat) {
    if (seat == nullptr) return;
    proxy_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(proxy_, &pointer_events, this);
}

// The viewport is destroyed before the surface it belongs to.
pointer::~pointer() {
    if (cursor_view_ != nullptr) wp_viewport_destroy(cursor_view_);
    if (cursor_surface_ != nullptr) wl_surface_destroy(cursor_surface_);
    if (proxy_ == nullptr) return;
    if (wl_pointer_get_version(proxy_) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(proxy_);
    else wl_pointer_destroy(proxy_);
}

// The modifiers come from the keyboard of the seat that owns this pointer; a seat without a
// keyboard gives none.
modifier pointer::held() const {
    modifier m = modifier::none;
    for (const auto& seat : s_.seats)
        if (seat->mouse.get() == this && seat->keys) m = seat->keys->held();
    return m;
}

// The window is looked up by id each time, so one that is gone gives null instead of a stale
// pointer.
toplevel* pointer::window() const { return over_ == 0 ? nullptr : s_.find_id(over_); }

void pointer::on_enter(std::uint32_t serial, wl_surface* surface, std::int32_t x, std::int32_t y) {
    const toplevel* w = s_.find(surface);
    // This serial is the one wl_pointer_set_cursor needs, so it is kept until the next enter.
    enter_serial_ = serial;
    over_ = w == nullptr ? 0 : w->id;
    // A close-box press does not carry over to a newly entered surface.
    close_pressed_ = false;
    if (w == nullptr) return;
    // The cursor of a surface entered is undefined until the client sets it, each time.
    in_client_ = false;
    show_cursor(cursor_shape::arrow);
    on_motion(x, y);
}

void pointer::on_leave() {
    // The close box shown pressed is drawn unpressed, because its release will not come here.
    if (toplevel* w = window(); w != nullptr && w->chrome_state.close_pressed) {
        w->chrome_state.close_pressed = false;
        update_frame(*w);
    }
    over_ = 0;
}

void pointer::on_motion(std::int32_t x, std::int32_t y) {
    toplevel* w = window();
    if (w == nullptr) return;
    // Surface coordinates become buffer pixels of the whole frame, the same space as w->layout.
    x_ = s_.fraction != 0 ? surface_pixel_at_fraction(x, s_.fraction) : surface_pixel(x, s_.scale);
    y_ = s_.fraction != 0 ? surface_pixel_at_fraction(y, s_.fraction) : surface_pixel(y, s_.scale);
    const bool in_client = part_at(w->layout, x_, y_) == frame_part::client;
    // The cursor is set only when crossing between frame and client area, not on every motion.
    if (in_client != in_client_) {
        in_client_ = in_client;
        show_cursor(in_client ? w->cursor : cursor_shape::arrow);
    }
    if (!in_client) return;
    event out{event::type::mouse_move, over_};
    // For example, a client area whose left is 4 and x_ of 10 give the window x = 6.
    out.x = x_ - w->layout.client.left;
    out.y = y_ - w->layout.client.top;
    out.modifiers = held();
    s_.push(out);
}

void pointer::on_button(std::uint32_t serial, std::uint32_t button, bool down) {
    toplevel* w = window();
    const int b = button_of(button);
    // Buttons that button_of maps to 0 are ignored.
    if (w == nullptr || b == 0) return;
    // While the close box is held, every button goes to the frame until its release, even over the
    // client area; frame presses never reach the window.
    if (!in_client_ || close_pressed_) return on_frame_button(*w, serial, b, down);
    event out{down ? event::type::button_down : event::type::button_up, over_};
    out.button = b;
    out.x = x_ - w->layout.client.left;
    out.y = y_ - w->layout.client.top;
    out.modifiers = held();
    s_.push(out);
}

void pointer::on_frame_button(toplevel& w, std::uint32_t serial, int button, bool down) {
    const frame_part part = part_at(w.layout, x_, y_);
    if (button != 1) return;
    if (down && part == frame_part::caption && w.role != nullptr && seat_ != nullptr) {
        // The compositor takes over the move, so nothing else is done for this press.
        xdg_toplevel_move(w.role, seat_, serial);
        return;
    }
    // The close box closes on release over it, as a button does; pressed, it shows so.
    if (down && part == frame_part::close_box) close_pressed_ = true;
    // A release ends the press wherever it lands, but closes only over the box: pressing on it,
    // moving off and releasing does not close.
    if (!down && close_pressed_) {
        close_pressed_ = false;
        if (part == frame_part::close_box) s_.push({event::type::close_request, w.id});
    }
    // The box is drawn pressed only while held and over it at this button event, and the frame is
    // redrawn only when that changes.
    if (w.chrome_state.close_pressed != (close_pressed_ && part == frame_part::close_box)) {
        w.chrome_state.close_pressed = close_pressed_ && part == frame_part::close_box;
        update_frame(w);
    }
}

void pointer::cursor_changed(const toplevel& w) {
    // A cursor change shows only if this pointer is over that window's client area.
    if (w.id == over_ && in_client_) show_cursor(w.cursor);
}

void pointer::forget(window_id id) {
    if (over_ == id) over_ = 0;
}

// Called when the program's scale changes, so the cursor is shown again at the new size.
void pointer::scale_changed() {
    toplevel* w = window();
    if (w != nullptr) show_cursor(in_client_ ? w->cursor : cursor_shape::arrow);
}

void pointer::show_cursor(cursor_shape shape) {
    if (proxy_ == nullptr) return;
    wl_cursor_theme* replaced = nullptr;
    wl_cursor_theme* t = theme(s_, replaced);
    show_from(t, shape);
    // The other pointers' cursors, shown from the theme before, come from the new one too.
    if (replaced == nullptr) return;
    for (auto& seat : s_.seats)
        if (seat->mouse && seat->mouse.get() != this && seat->mouse->window() != nullptr)
            seat->mouse->show_from(t, seat->mouse->in_client_ ? seat->mouse->window()->cursor : cursor_shape::arrow);
    wl_cursor_theme_destroy(replaced);
}

void pointer::show_from(wl_cursor_theme* t, cursor_shape shape) {
    wl_cursor* c = t == nullptr ? nullptr : cursor_for(t, shape);
    // With no theme, cursor or image, the cursor is left as it was.
    if (c == nullptr || c->image_count == 0) return; // the compositor's own cursor stays
    wl_cursor_image* image = c->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (buffer == nullptr) return;
    // The surface and viewport are made on first use and reused after that.
    if (cursor_surface_ == nullptr) cursor_surface_ = wl_compositor_create_surface(s_.compositor);
    if (cursor_view_ == nullptr && s_.viewporter != nullptr)
        cursor_view_ = wp_viewporter_get_viewport(s_.viewporter, cursor_surface_);
    const auto width = static_cast<int>(image->width), height = static_cast<int>(image->height);
    const auto hot_x = static_cast<int>(image->hotspot_x), hot_y = static_cast<int>(image->hotspot_y);
    // A whole scale that divides the image is its buffer scale; any other, the viewport shows the
    // image at the theme's logical size (the compositor refuses a buffer scale that does not
    // divide the buffer). Without a viewport the image is shown as it is.
    const int whole = s_.fraction == 0 ? s_.scale : 0;
    std::int32_t x = hot_x, y = hot_y;
    // For example, at scale 2 a 48x48 image with its hotspot at 10,6 gets buffer scale 2 and
    // hotspot 5,3; -1,-1 unsets any earlier viewport destination.
    if (whole != 0 && width % whole == 0 && height % whole == 0) {
        wl_surface_set_buffer_scale(cursor_surface_, whole);
        if (cursor_view_ != nullptr) wp_viewport_set_destination(cursor_view_, -1, -1);
        x = hot_x / whole;
        y = hot_y / whole;
    } else {
        wl_surface_set_buffer_scale(cursor_surface_, 1);
        if (cursor_view_ != nullptr) {
            const int scale = s_.scale_120ths();
            wp_viewport_set_destination(cursor_view_, std::max(cursor_logical(width, scale), 1),
                                        std::max(cursor_logical(height, scale), 1));
            // With a viewport, the hotspot is in the same logical units as the destination size.
            x = cursor_logical(hot_x, scale);
            y = cursor_logical(hot_y, scale);
        }
    }
    wl_surface_attach(cursor_surface_, buffer, 0, 0);
    // Damaging up to INT32_MAX covers the whole surface, whatever the image's size.
    wl_surface_damage(cursor_surface_, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(cursor_surface_);
    // The hotspot is given in surface coordinates, with the serial of the latest enter.
    wl_pointer_set_cursor(proxy_, enter_serial_, cursor_surface_, x, y);
}

} // namespace display::wayland
