// A top-level window on the compositor: its xdg_toplevel role, the first configure, its own frame
// where the compositor draws none, and its frames in two buffers that are reused as the
// compositor lets go of them. The program draws straight into a buffer: the window's surface is
// the client area of one, and moves to the other when the compositor still holds it as drawing
// begins.
#include "platform/display/wayland/compositor_values.h"
#include "platform/display/wayland/wayland_state.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace display::wayland {

namespace {

int side(LONG from, LONG to) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(to) - from, 1, INT16_MAX));
}

// The buffers' layout for a client area of the program's `width` x `height` pixels. At a
// fractional scale a viewport takes buffers of any size, and the frame is drawn at that scale, as
// the client area is.
frame_layout layout_for(const toplevel& w, int width, int height) {
    const int scale = w.s->buffer_scale(), fraction = w.s->fraction;
    const int client_width = fraction != 0 ? fractional_buffer_side(width, fraction) : buffer_side(width, scale);
    const int client_height = fraction != 0 ? fractional_buffer_side(height, fraction) : buffer_side(height, scale);
    if (w.framed)
        return fraction != 0 ? layout_frame_at_fraction(client_width, client_height, fraction)
                             : layout_frame(client_width, client_height, scale);
    frame_layout plain;
    plain.scale120 = scale * 120;
    plain.width = client_width;
    plain.height = client_height;
    plain.client = {0, 0, client_width, client_height};
    return plain;
}

gdi::region frame_area(const frame_layout& f) {
    gdi::region r(RECT{0, 0, f.width, f.height});
    r.subtract(f.client);
    return r;
}

// Hands the newest frame to the compositor, with the damage since it last had one; never one the
// program is still drawing.
void commit_newest(toplevel& w) {
    if (!w.configured || w.newest < 0 || w.newest_committed || w.drawing) return;
    shm_buffer& b = *w.buffers[static_cast<std::size_t>(w.newest)];
    wl_surface_set_buffer_scale(w.surface, w.s->buffer_scale());
    if (w.viewport != nullptr) {
        // The buffer shown at the window's size in logical pixels; none set, at its own size.
        if (w.s->fraction != 0)
            wp_viewport_set_destination(w.viewport, logical_side(w.layout.width, w.s->fraction),
                                        logical_side(w.layout.height, w.s->fraction));
        else wp_viewport_set_destination(w.viewport, -1, -1);
    }
    wl_surface_attach(w.surface, b.get(), 0, 0);
    if (w.s->compositor_version >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        for (const RECT& r : w.unshown.rects())
            wl_surface_damage_buffer(w.surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
        wl_surface_damage(w.surface, 0, 0, INT32_MAX, INT32_MAX);
    }
    wl_surface_commit(w.surface);
    b.busy = true;
    w.newest_committed = true;
    w.unshown.clear();
    // Only now: a compositor acts on a request for a window it shows, and may ignore one that
    // comes before (sway does).
    if (w.s->activation != nullptr && !w.s->activation_token.empty()) {
        xdg_activation_v1_activate(w.s->activation, w.s->activation_token.c_str(), w.surface);
        w.s->activation_token.clear();
    }
}

// The buffer to write the next frame into: the newest when the compositor does not hold it,
// else any other it has let go of, else a new one. Buffers of another size go.
shm_buffer* writable_buffer(toplevel& w) {
    const int width = w.layout.width, height = w.layout.height;
    if (!w.buffers.empty() && (w.buffers.front()->width() != width || w.buffers.front()->height() != height)) {
        // One the compositor still holds goes all the same: it has the pixels it needs.
        w.buffers.clear();
        w.newest = -1;
    }
    if (w.newest >= 0 && !w.buffers[static_cast<std::size_t>(w.newest)]->busy)
        return w.buffers[static_cast<std::size_t>(w.newest)].get();
    for (std::size_t i = 0; i < w.buffers.size(); ++i)
        if (!w.buffers[i]->busy) {
            w.newest = static_cast<int>(i);
            return w.buffers[i].get();
        }
    auto b = shm_buffer::make(w.s->shm, width, height);
    if (!b) return nullptr;
    b->owed = gdi::region(RECT{0, 0, width, height}); // a new buffer owes everything
    w.buffers.push_back(std::move(b));
    w.newest = static_cast<int>(w.buffers.size() - 1);
    return w.buffers.back().get();
}

POINT client_origin(const toplevel& w) { return {w.layout.client.left, w.layout.client.top}; }
SIZE client_size(const toplevel& w) {
    return {w.layout.client.right - w.layout.client.left, w.layout.client.bottom - w.layout.client.top};
}

// Writes the frame into a buffer that owes it.
void write_frame(toplevel& w, shm_buffer& b) {
    if (!w.framed || !b.frame_owed) return;
    b.copy_same_place(w.chrome, frame_area(w.layout));
    b.frame_owed = false;
}

void draw_chrome(toplevel& w) {
    if (!w.framed) return;
    if (w.chrome.width() != w.layout.width || w.chrome.height() != w.layout.height)
        w.chrome = gdi::surface(w.layout.width, w.layout.height);
    draw_frame(w.chrome, w.layout, w.chrome_state);
    for (auto& b : w.buffers) b->frame_owed = true;
    w.unshown.add(frame_area(w.layout));
}

// Lays the buffers out again for a program's surface of `width` x `height` pixels, when that or the
// scale drawn at changed since.
void fit_buffers(toplevel& w, int width, int height) {
    if (width == w.width && height == w.height && w.laid_out_at == w.s->scale_120ths()) return;
    w.laid_out_at = w.s->scale_120ths();
    w.width = width;
    w.height = height;
    w.layout = layout_for(w, width, height);
    draw_chrome(w);
    w.unshown = gdi::region(RECT{0, 0, w.layout.width, w.layout.height});
}

// Starts drawing a frame of its own around a window whose buffers so far had none: the client
// area of the newest buffer moves into framed buffers.
void frame_window(toplevel& w) {
    if (w.framed) return;
    w.framed = true;
    const frame_layout before = w.layout;
    w.layout = layout_for(w, w.width, w.height);
    draw_chrome(w);
    if (w.newest < 0) return;
    std::unique_ptr<shm_buffer> old = std::move(w.buffers[static_cast<std::size_t>(w.newest)]);
    w.buffers.clear();
    w.newest = -1;
    shm_buffer* b = writable_buffer(w);
    if (b == nullptr) return;
    b->copy(*old, before.client, {w.layout.client.left, w.layout.client.top});
    b->owed.clear();
    write_frame(w, *b);
    w.unshown = gdi::region(RECT{0, 0, w.layout.width, w.layout.height});
    w.newest_committed = false;
}

void on_surface_configure(void* data, xdg_surface* xdg, std::uint32_t serial) {
    auto* w = static_cast<toplevel*>(data);
    xdg_surface_ack_configure(xdg, serial);
    // The window keeps the size the program gave it, whatever size is suggested: the program, not
    // the compositor, sizes its windows, as on X11.
    if (w->framed && w->active_configured != w->chrome_state.active) {
        w->chrome_state.active = w->active_configured;
        update_frame(*w);
    }
    if (!w->configured) {
        w->configured = true;
        // The role is new: the compositor has none of the window's pixels.
        w->newest_committed = false;
        w->unshown = gdi::region(RECT{0, 0, w->layout.width, w->layout.height});
        // A compositor may say the scale it prefers just before the first configure (KWin does):
        // a frame drawn at another DPI waits for the one the window manager draws once it is told,
        // so that the window appears at the scale it stays at. That frame's commit applies this
        // acknowledgement.
        if (w->newest >= 0 && dpi_at_fraction(w->laid_out_at) != dpi_at_fraction(w->s->scale_120ths())) return;
        if (w->newest >= 0) return commit_newest(*w);
    }
    // A commit applies the acknowledgement, even with nothing new to show.
    if (!w->newest_committed) return commit_newest(*w);
    wl_surface_commit(w->surface);
}
constexpr xdg_surface_listener surface_events{.configure = on_surface_configure};

void on_configure(void* data, xdg_toplevel*, std::int32_t, std::int32_t, wl_array* states) {
    auto* w = static_cast<toplevel*>(data);
    bool active = false;
    if (states != nullptr)
        for (std::size_t i = 0; i + sizeof(std::uint32_t) <= states->size; i += sizeof(std::uint32_t)) {
            std::uint32_t state = 0;
            std::memcpy(&state, static_cast<const char*>(states->data) + i, sizeof state);
            active = active || state == XDG_TOPLEVEL_STATE_ACTIVATED;
        }
    w->active_configured = active;
}
void on_close(void* data, xdg_toplevel*) {
    auto* w = static_cast<toplevel*>(data);
    w->s->push({event::type::close_request, w->id});
}
void on_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void on_capabilities(void*, xdg_toplevel*, wl_array*) {}
constexpr xdg_toplevel_listener toplevel_events{
    .configure = on_configure, .close = on_close, .configure_bounds = on_bounds, .wm_capabilities = on_capabilities};

// A compositor that offers decorations may still leave them to the window.
void on_decoration(void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
    auto* w = static_cast<toplevel*>(data);
    if (mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE) {
        frame_window(*w);
        set_fixed_size(*w);
    }
}
constexpr zxdg_toplevel_decoration_v1_listener decoration_events{.configure = on_decoration};

// The outputs the window is on decide the scale it is drawn at. An output already gone arrives as
// nothing.
void on_enter(void* data, wl_surface*, wl_output* output) {
    auto* w = static_cast<toplevel*>(data);
    if (output == nullptr || std::find(w->outputs.begin(), w->outputs.end(), output) != w->outputs.end()) return;
    w->outputs.push_back(output);
    follow_scale(*w->s);
}
void on_leave(void* data, wl_surface*, wl_output* output) {
    auto* w = static_cast<toplevel*>(data);
    if (output == nullptr) return;
    std::erase(w->outputs, output);
    follow_scale(*w->s);
}
constexpr wl_surface_listener surface_outputs{.enter = on_enter, .leave = on_leave};

void on_preferred_scale(void* data, wp_fractional_scale_v1*, std::uint32_t scale120) {
    auto* w = static_cast<toplevel*>(data);
    w->preferred = believable_fraction(scale120);
    follow_scale(*w->s);
}
constexpr wp_fractional_scale_v1_listener fraction_events{.preferred_scale = on_preferred_scale};

} // namespace

void listen_to_surface(toplevel& w) {
    wl_surface_add_listener(w.surface, &surface_outputs, &w);
    // Only both together: a fractional scale is drawn in buffers a viewport shows smaller.
    if (w.s->fractional == nullptr || w.s->viewporter == nullptr) return;
    w.viewport = wp_viewporter_get_viewport(w.s->viewporter, w.surface);
    w.fraction_object = wp_fractional_scale_manager_v1_get_fractional_scale(w.s->fractional, w.surface);
    wp_fractional_scale_v1_add_listener(w.fraction_object, &fraction_events, &w);
}

toplevel::~toplevel() {
    hide_toplevel(*this);
    buffers.clear();
    if (fraction_object != nullptr) wp_fractional_scale_v1_destroy(fraction_object);
    if (viewport != nullptr) wp_viewport_destroy(viewport);
    if (surface != nullptr) wl_surface_destroy(surface);
}

void set_fixed_size(toplevel& w) {
    if (w.role == nullptr || !w.traits.fixed_size) return;
    const RECT& f = w.traits.frame;
    const frame_layout layout = layout_for(w, side(f.left, f.right), side(f.top, f.bottom));
    const int fraction = w.s->fraction;
    const int scale = layout.scale120 / 120;
    const std::int32_t width = fraction != 0 ? logical_side(layout.width, fraction) : layout.width / scale;
    const std::int32_t height = fraction != 0 ? logical_side(layout.height, fraction) : layout.height / scale;
    // Equal limits: the compositor neither resizes the window nor tiles it (sway floats it).
    xdg_toplevel_set_min_size(w.role, width, height);
    xdg_toplevel_set_max_size(w.role, width, height);
}

void show_toplevel(toplevel& w) {
    if (w.role != nullptr) return;
    wayland_state& s = *w.s;
    w.xdg = xdg_wm_base_get_xdg_surface(s.wm_base, w.surface);
    xdg_surface_add_listener(w.xdg, &surface_events, &w);
    w.role = xdg_surface_get_toplevel(w.xdg);
    xdg_toplevel_add_listener(w.role, &toplevel_events, &w);
    xdg_toplevel_set_title(w.role, w.traits.title.c_str());
    // The program's name: task switchers find its desktop file, and its name, by it.
    xdg_toplevel_set_app_id(w.role, program_invocation_short_name);
    w.chrome_state.title = w.traits.title;
    // Without a decoration manager the compositor draws no frame (mutter, weston): the window
    // draws its own from the first frame.
    if (s.decorations == nullptr) frame_window(w);
    set_fixed_size(w);
    if (s.decorations != nullptr) {
        w.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(s.decorations, w.role);
        zxdg_toplevel_decoration_v1_add_listener(w.decoration, &decoration_events, &w);
        zxdg_toplevel_decoration_v1_set_mode(w.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    w.configured = false;
    // The first commit carries no buffer: it asks for the first configure, and only once that is
    // acknowledged may a buffer be attached.
    wl_surface_commit(w.surface);
}

void hide_toplevel(toplevel& w) {
    if (w.role == nullptr) return;
    wl_surface_attach(w.surface, nullptr, 0, 0);
    wl_surface_commit(w.surface);
    if (w.decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(w.decoration);
    xdg_toplevel_destroy(w.role);
    xdg_surface_destroy(w.xdg);
    w.decoration = nullptr;
    w.role = nullptr;
    w.xdg = nullptr;
    w.configured = false;
    w.newest_committed = false;
}

std::optional<gdi::surface> make_buffer_surface(toplevel& w, int width, int height) {
    fit_buffers(w, width, height);
    // A new buffer, black as a new surface is: the ones there may hold another surface's pixels.
    w.buffers.clear();
    w.newest = -1;
    auto b = shm_buffer::make(w.s->shm, w.layout.width, w.layout.height);
    if (!b) return std::nullopt;
    gdi::surface pixels = b->lend(client_origin(w), width, height);
    w.buffers.push_back(std::move(b)); // owing nothing: its pixels are the surface's
    return pixels;
}

void begin_drawing(toplevel& w, gdi::surface& pixels) {
    if (pixels.width() <= 0 || pixels.height() <= 0) return;
    fit_buffers(w, pixels.width(), pixels.height());
    shm_buffer* b = writable_buffer(w);
    if (b == nullptr) return; // the program draws where it is, and the frame is copied
    // Until the frame is presented, the compositor is given none of it.
    w.drawing = true;
    if (b->holds(pixels, client_origin(w))) {
        b->owed.clear(); // what the surface has is the window's newest
        return;
    }
    // The compositor holds the buffer the surface is in (or it is not in one): drawing moves to a
    // buffer nobody reads, which first gets what it lacks of the window's pixels.
    b->copy(pixels, b->owed, client_origin(w), client_size(w));
    b->owed.clear();
    pixels = b->lend(client_origin(w), pixels.width(), pixels.height());
}

void present_frame(toplevel& w, const gdi::surface& pixels, const gdi::region& dirty) {
    fit_buffers(w, pixels.width(), pixels.height());
    w.drawing = false;
    shm_buffer* b = writable_buffer(w);
    if (b == nullptr) return; // no memory for a frame: the window shows its last one
    gdi::region area = dirty;
    area.intersect(RECT{0, 0, pixels.width(), pixels.height()});
    gdi::region write = b->owed;
    write.add(area);
    const POINT origin = client_origin(w);
    // Drawn in the buffer itself, only the padding beside the edges is written.
    b->copy(pixels, write, origin, client_size(w));
    b->owed.clear();
    write_frame(w, *b);
    for (auto& other : w.buffers)
        if (other.get() != b) other->owed.add(area);
    w.newest_committed = false;
    area.offset(origin.x, origin.y);
    w.unshown.add(area);
    commit_newest(w);
}

void commit_held(toplevel& w) { commit_newest(w); }

void update_frame(toplevel& w) {
    if (!w.framed || w.layout.width == 0) return;
    draw_chrome(w);
    if (w.newest < 0) return;
    shm_buffer* newest = w.buffers[static_cast<std::size_t>(w.newest)].get();
    shm_buffer* b = writable_buffer(w);
    if (b == nullptr) return;
    // Another buffer than the newest is brought up to date from it: its client area is all there is.
    if (b != newest) {
        b->copy(*newest, w.layout.client, {w.layout.client.left, w.layout.client.top});
        b->owed.clear();
    }
    write_frame(w, *b);
    w.newest_committed = false;
    commit_newest(w);
}

} // namespace display::wayland
