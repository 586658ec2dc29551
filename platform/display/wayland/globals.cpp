// The compositor's globals: what the backend binds, and outputs and seats as they come and go.
#include "platform/display/wayland/compositor_values.h"
#include "platform/display/wayland/keyboard.h"
#include "platform/display/wayland/pointer.h"
#include "platform/display/wayland/wayland_state.h"

#include <algorithm>
#include <cstring>

namespace display::wayland {

// The keyboard and pointer are destroyed before the seat they were got from. A keyboard that holds
// the focus pushes a last focus_out while the state is still whole.
seat_info::~seat_info() {
    keys.reset();
    mouse.reset();
    if (proxy != nullptr) wl_seat_destroy(proxy);
}

namespace {

// Answering with the same serial at once tells the compositor the client is still responding.
void on_ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
constexpr xdg_wm_base_listener wm_base_events{.ping = on_ping};

// ---- Outputs: their scale and current mode ----

void on_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
                 const char*, std::int32_t) {}
// Only the mode flagged current sets the output's screen; the other modes an output lists are
// ignored.
void on_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    static_cast<output_info*>(data)->screen = screen_of_mode(width, height);
}
// An output sends done after a batch of property events, so the scale from on_scale waits in
// pending_scale until here. A pending 2 over a scale of 1 makes the scale 2 and calls
// follow_scale; an unchanged scale does nothing.
void on_done(void* data, wl_output*) {
    auto* out = static_cast<output_info*>(data);
    if (out->pending_scale == out->scale) return;
    out->scale = out->pending_scale;
    follow_scale(*out->s);
}
void on_output_name(void*, wl_output*, const char*) {}
// This is only recorded; it takes effect when the output's done arrives.
void on_scale(void* data, wl_output*, std::int32_t factor) {
    static_cast<output_info*>(data)->pending_scale = believable_scale(factor);
}
constexpr wl_output_listener output_events{.geometry = on_geometry,
                                           .mode = on_mode,
                                           .done = on_done,
                                           .scale = on_scale,
                                           .name = on_output_name,
                                           .description = on_output_name};

// ---- Seats: a keyboard and a pointer each, as long as the seat has them ----

void on_seat_capabilities(void* data, wl_seat* proxy, std::uint32_t caps) {
    // Capabilities may be sent again for the same seat. A device is made only when it appears and
    // dropped when it goes, so a repeat with the same set keeps the existing objects, their focus
    // and their pressed keys.
    auto* seat = static_cast<seat_info*>(data);
    const bool has_keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool has_pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (has_keyboard && !seat->keys) seat->keys = std::make_unique<keyboard>(*seat->s, proxy);
    if (!has_keyboard) seat->keys.reset();
    if (has_pointer && !seat->mouse) seat->mouse = std::make_unique<pointer>(*seat->s, proxy);
    if (!has_pointer) seat->mouse.reset();
}
void on_seat_name(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener seat_events{.capabilities = on_seat_capabilities, .name = on_seat_name};

// ---- The registry ----

template <class T>
T* bind(wl_registry* r, std::uint32_t name, const wl_interface& i, std::uint32_t offered, std::uint32_t wanted) {
    // The version bound is the lower of the one offered and the one wanted: asking for more than
    // is offered is a protocol error, and the listeners here are written for the wanted version at
    // most.
    return static_cast<T*>(wl_registry_bind(r, name, &i, std::min(offered, wanted)));
}

// Each singleton is bound only on its first announcement, and later ones are ignored. Outputs and
// seats may be many: each gets a record owned by unique_ptr, so the address given as listener data
// stays put as the vectors grow.
void on_global(void* data, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto& s = *static_cast<wayland_state*>(data);
    const auto is = [&](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
    if (is(wl_compositor_interface) && s.compositor == nullptr) {
        // Version 4 damages in buffer pixels.
        s.compositor = bind<wl_compositor>(r, name, wl_compositor_interface, version, 4);
        // The version actually bound is recorded: offered 6 gives 4, and offered 3 gives 3, so
        // callers can tell what damage requests they can use.
        s.compositor_version = std::min(version, 4u);
    } else if (is(wl_shm_interface) && s.shm == nullptr) {
        s.shm = bind<wl_shm>(r, name, wl_shm_interface, version, 1);
    } else if (is(xdg_wm_base_interface) && s.wm_base == nullptr) {
        s.wm_base = bind<xdg_wm_base>(r, name, xdg_wm_base_interface, version, 1);
        // The listener is added before the next dispatch, so no ping goes unanswered.
        xdg_wm_base_add_listener(s.wm_base, &wm_base_events, &s);
    } else if (is(zxdg_decoration_manager_v1_interface) && s.decorations == nullptr) {
        s.decorations = bind<zxdg_decoration_manager_v1>(r, name, zxdg_decoration_manager_v1_interface, version, 1);
    } else if (is(wp_viewporter_interface) && s.viewporter == nullptr) {
        s.viewporter = bind<wp_viewporter>(r, name, wp_viewporter_interface, version, 1);
    } else if (is(wp_fractional_scale_manager_v1_interface) && s.fractional == nullptr) {
        s.fractional =
            bind<wp_fractional_scale_manager_v1>(r, name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (is(xdg_activation_v1_interface) && s.activation == nullptr) {
        s.activation = bind<xdg_activation_v1>(r, name, xdg_activation_v1_interface, version, 1);
    } else if (is(wl_output_interface)) {
        // Version 2 tells the scale.
        auto out = std::make_unique<output_info>();
        // This back pointer lets on_done reach the state to call follow_scale.
        out->s = &s;
        out->name = name;
        out->proxy = bind<wl_output>(r, name, wl_output_interface, version, 2);
        wl_output_add_listener(out->proxy, &output_events, out.get());
        s.outputs.push_back(std::move(out));
    } else if (is(wl_seat_interface)) {
        // Version 5: repeat information, and pointer frames.
        auto seat = std::make_unique<seat_info>();
        seat->s = &s;
        seat->name = name;
        seat->proxy = bind<wl_seat>(r, name, wl_seat_interface, version, 5);
        wl_seat_add_listener(seat->proxy, &seat_events, seat.get());
        s.seats.push_back(std::move(seat));
    }
}

// A removed global is matched by its name. Its seat record is destroyed with its devices, and an
// output is taken out of every window's output list before its proxy is destroyed, so no window is
// left holding it. follow_scale then looks again: a window left only on a scale 1 output drops to
// scale 1, while one on no known output keeps its scale.
void on_global_remove(void* data, wl_registry*, std::uint32_t name) {
    auto& s = *static_cast<wayland_state*>(data);
    std::erase_if(s.seats, [&](const std::unique_ptr<seat_info>& seat) { return seat->name == name; });
    std::erase_if(s.outputs, [&](const std::unique_ptr<output_info>& out) {
        if (out->name != name) return false;
        for (auto& [id, w] : s.windows) std::erase(w->outputs, out->proxy);
        wl_output_destroy(out->proxy);
        return true;
    });
    follow_scale(s);
}
constexpr wl_registry_listener registry_events{.global = on_global, .global_remove = on_global_remove};

// The window manager is told the newest DPI only: a compositor may change its mind before the
// program has read the first (KWin prefers 1 and then 1.5 for a new window), and each DPI it is
// told lays every window out anew.
void tell_dpi(wayland_state& s, int dpi) {
    // Two changes pushed before the queue is read leave one event, the later one.
    std::erase_if(s.queue, [](const event& e) { return e.kind == event::type::dpi_changed; });
    event e{event::type::dpi_changed};
    e.dpi = dpi;
    s.push(e);
}

// Only seats with a pointer are affected; each one shows its cursor again at the new size.
void cursors_follow_scale(wayland_state& s) {
    for (auto& seat : s.seats)
        if (seat->mouse) seat->mouse->scale_changed();
}

} // namespace

// A preferred fractional scale from any window takes precedence. It is in the same units as
// scale_120ths, since both go to dpi_at_fraction. Only when no window has one is the whole scale
// taken from the outputs the windows are on.
void follow_scale(wayland_state& s) {
    // A scale the compositor prefers for a window is the one to draw at, where it gives one.
    int fraction = 0;
    // The largest preference among the windows wins; windows with none (0) do not count.
    for (const auto& [id, w] : s.windows) fraction = std::max(fraction, w->preferred);
    if (fraction != 0) {
        if (fraction == s.fraction) return;
        // The DPI before is taken from the current scale, whole or fractional. A new fraction that
        // gives the same DPI still updates the cursors but pushes no event.
        const int before = dpi_at_fraction(s.scale_120ths());
        s.fraction = fraction;
        // The whole scale is set back to 1 while a fraction is drawn at; pointer::show_from checks
        // fraction before using it.
        s.scale = 1;
        cursors_follow_scale(s);
        if (dpi_at_fraction(fraction) != before) tell_dpi(s, dpi_at_fraction(fraction));
        return;
    }
    // Once drawing at a fractional scale, the program stays at the last one preferred.
    if (s.fraction != 0) return;
    // This is the largest scale of any output that any window is on, so windows on outputs of
    // scale 1 and 2 give 2. With no window on a known output it stays 0 and nothing changes.
    int scale = 0;
    for (const auto& [id, w] : s.windows)
        for (const wl_output* on : w->outputs)
            for (const auto& out : s.outputs)
                if (out->proxy == on) scale = std::max(scale, out->scale);
    if (scale == 0 || scale == s.scale) return;
    s.scale = scale;
    cursors_follow_scale(s);
    tell_dpi(s, dpi_at_scale(scale));
}

// Only the listener is set up here; globals arrive as events when the display is dispatched, so
// the bound objects stay null until then.
void listen_to_registry(wayland_state& s) {
    s.registry = wl_display_get_registry(s.display);
    wl_registry_add_listener(s.registry, &registry_events, &s);
}

// Seats go first: destroying their pointers removes the cursor surfaces that may still show the
// theme's buffers, before the theme is destroyed. The registry goes last, and every pointer is set
// to null so later checks see them gone.
void forget_globals(wayland_state& s) {
    s.seats.clear();
    for (auto& out : s.outputs) wl_output_destroy(out->proxy);
    s.outputs.clear();
    if (s.cursor_theme != nullptr) wl_cursor_theme_destroy(s.cursor_theme);
    if (s.decorations != nullptr) zxdg_decoration_manager_v1_destroy(s.decorations);
    if (s.activation != nullptr) xdg_activation_v1_destroy(s.activation);
    if (s.fractional != nullptr) wp_fractional_scale_manager_v1_destroy(s.fractional);
    if (s.viewporter != nullptr) wp_viewporter_destroy(s.viewporter);
    if (s.wm_base != nullptr) xdg_wm_base_destroy(s.wm_base);
    if (s.shm != nullptr) wl_shm_destroy(s.shm);
    if (s.compositor != nullptr) wl_compositor_destroy(s.compositor);
    if (s.registry != nullptr) wl_registry_destroy(s.registry);
    s.registry = nullptr;
    s.compositor = nullptr;
    s.shm = nullptr;
    s.wm_base = nullptr;
    s.decorations = nullptr;
    s.activation = nullptr;
    s.fractional = nullptr;
    s.viewporter = nullptr;
    s.cursor_theme = nullptr;
}

} // namespace display::wayland
