#include "platform/display/wayland/wayland_display.h"
#include "platform/display/wait_sources.h"

#include "platform/display/wayland/compositor_values.h"
#include "platform/display/wayland/keyboard.h"
#include "platform/display/wayland/pointer.h"
#include "platform/display/wayland/wayland_state.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace display {

namespace wayland {

namespace {

class wayland_display final : public backend {
public:
    explicit wayland_display(std::unique_ptr<wayland_state> s) : s_(std::move(s)) {}
    ~wayland_display() override {
        s_->windows.clear();
        forget_globals(*s_);
        if (!lost_) wl_display_roundtrip(s_->display);
        wl_display_disconnect(s_->display);
    }

    int dpi() const override { return s_->fraction != 0 ? dpi_at_fraction(s_->fraction) : dpi_at_scale(s_->scale); }
    RECT screen() const override;
    // The compositor places windows and tells nothing of panels: the work area is the screen.
    RECT work_area() const override { return screen(); }
    bool knows_screen_positions() const override { return false; }

    void create_window(window_id id, const window_traits& traits) override;
    void destroy_window(window_id id) override;
    void show_window(window_id id, bool visible) override;
    void move_window(window_id id, const RECT& frame) override;
    void set_title(window_id id, const std::string& title) override;
    // The compositor gives the keyboard to new windows itself; a client cannot take it.
    void activate(window_id) override {}
    void set_cursor(window_id id, cursor_shape shape) override;
    void present(window_id id, const gdi::surface& pixels, const gdi::region& dirty) override;
    gdi::surface make_surface(window_id id, int width, int height) override {
        if (toplevel* w = s_->find_id(id))
            if (auto in_buffer = make_buffer_surface(*w, width, height)) return std::move(*in_buffer);
        return gdi::surface(width, height, 0);
    }
    void begin_drawing(window_id id, gdi::surface& pixels) override {
        if (toplevel* w = s_->find_id(id)) wayland::begin_drawing(*w, pixels);
    }

    clock::time_point now() const override { return clock::now(); }
    std::optional<event> wait_event(std::optional<clock::time_point> deadline) override;
    std::optional<event> poll_event() override;

    bool lost() const override { return lost_; }
    void add_wait_source(wait_source* source) override { sources_.add(source); }
    void remove_wait_source(wait_source* source) override { sources_.remove(source); }

private:
    void finish_start();
    // Reads and dispatches what the compositor sent; `wait` blocks until something comes, the
    // deadline passes or a source is ready. False once the connection is gone.
    bool receive(std::optional<clock::time_point> wake, std::vector<pollfd>& fds);
    void note_loss();
    std::optional<clock::time_point> next_repeat() const;
    void run_repeats();
    std::optional<event> pop();

    std::unique_ptr<wayland_state> s_;
    bool lost_ = false;
    wait_sources sources_;
};

RECT wayland_display::screen() const {
    for (const auto& out : s_->outputs)
        if (out->screen) return *out->screen;
    return {0, 0, 1024, 768};
}

void wayland_display::create_window(window_id id, const window_traits& traits) {
    auto w = std::make_unique<toplevel>();
    w->s = s_.get();
    w->id = id;
    w->traits = traits;
    w->surface = wl_compositor_create_surface(s_->compositor);
    listen_to_surface(*w);
    s_->windows[id] = std::move(w);
}

void wayland_display::destroy_window(window_id id) {
    toplevel* w = s_->find_id(id);
    if (w == nullptr) return;
    for (auto& seat : s_->seats) {
        if (seat->keys) seat->keys->forget(id);
        if (seat->mouse) seat->mouse->forget(id);
    }
    s_->windows.erase(id);
    std::erase_if(s_->queue, [&](const event& e) { return e.window == id; });
}

void wayland_display::show_window(window_id id, bool visible) {
    toplevel* w = s_->find_id(id);
    if (w == nullptr) return;
    if (visible) show_toplevel(*w);
    else hide_toplevel(*w);
}

void wayland_display::move_window(window_id id, const RECT& frame) {
    // Where a window is, is the compositor's to say; only a new size matters.
    toplevel* w = s_->find_id(id);
    if (w == nullptr) return;
    w->traits.frame = frame;
    set_fixed_size(*w);
}

void wayland_display::set_title(window_id id, const std::string& title) {
    toplevel* w = s_->find_id(id);
    if (w == nullptr) return;
    w->traits.title = title;
    if (w->role != nullptr) xdg_toplevel_set_title(w->role, title.c_str());
    w->chrome_state.title = title;
    update_frame(*w);
}

void wayland_display::set_cursor(window_id id, cursor_shape shape) {
    toplevel* w = s_->find_id(id);
    if (w == nullptr || w->cursor == shape) return;
    w->cursor = shape;
    for (auto& seat : s_->seats)
        if (seat->mouse) seat->mouse->cursor_changed(*w);
}

void wayland_display::present(window_id id, const gdi::surface& pixels, const gdi::region& dirty) {
    if (toplevel* w = s_->find_id(id)) present_frame(*w, pixels, dirty);
}

// The keymaps are compiled once the program first has nothing to do: keys wait in the socket
// meanwhile.
void wayland_display::finish_start() {
    s_->started = true;
    for (auto& seat : s_->seats)
        if (seat->keys) seat->keys->load();
}

void wayland_display::note_loss() {
    if (lost_) return;
    lost_ = true;
    s_->queue.clear();
    // A protocol error is a fault of ours, worth its line; a compositor that went away is said by
    // the program's entry, once its loops have ended.
    if (wl_display_get_error(s_->display) == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(s_->display, &interface, &id);
        std::fprintf(stderr, "%s: Wayland protocol error %u on %s@%u\n", program_invocation_short_name, code,
                     interface != nullptr ? interface->name : "?", id);
    }
}

std::optional<event> wayland_display::pop() {
    if (s_->queue.empty()) return std::nullopt;
    event e = s_->queue.front();
    s_->queue.pop_front();
    return e;
}

std::optional<clock::time_point> wayland_display::next_repeat() const {
    std::optional<clock::time_point> next;
    for (const auto& seat : s_->seats)
        if (seat->keys)
            if (auto t = seat->keys->next_repeat(); t && (!next || *t < *next)) next = t;
    return next;
}

void wayland_display::run_repeats() {
    const auto now = s_->now();
    for (auto& seat : s_->seats)
        if (seat->keys) seat->keys->repeat(now);
}

bool wayland_display::receive(std::optional<clock::time_point> wake, std::vector<pollfd>& fds) {
    wl_display* d = s_->display;
    // Events already read are dispatched before the connection may be read again.
    while (wl_display_prepare_read(d) != 0)
        if (wl_display_dispatch_pending(d) < 0) return false;
    if (!s_->queue.empty()) {
        wl_display_cancel_read(d);
        return true;
    }
    short display_events = POLLIN;
    if (wl_display_flush(d) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(d);
            return false;
        }
        display_events |= POLLOUT; // the socket is full: send the rest as it drains
    }
    fds[0] = {wl_display_get_fd(d), display_events, 0};
    int timeout = -1;
    if (wake) {
        const auto left = *wake - clock::now();
        // Rounded up: waking a little early would only mean a second, empty wait.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(left, clock::duration::zero())).count();
        timeout = static_cast<int>(std::min<long long>(ms, INT_MAX));
    }
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
        wl_display_cancel_read(d);
        return false;
    }
    if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        if (wl_display_read_events(d) < 0) return false;
    } else {
        wl_display_cancel_read(d);
    }
    return wl_display_dispatch_pending(d) >= 0;
}

std::optional<event> wayland_display::poll_event() {
    if (s_->queue.empty() && !lost_) {
        std::vector<pollfd> fds(1);
        if (!receive(clock::now(), fds)) {
            note_loss();
            return event{event::type::connection_lost};
        }
    }
    return pop();
}

std::optional<event> wayland_display::wait_event(std::optional<clock::time_point> deadline) {
    if (!s_->started) finish_start();
    for (;;) {
        run_repeats();
        if (auto e = pop()) return e;
        if (lost_) return event{event::type::connection_lost};
        for (auto& [id, w] : s_->windows) commit_held(*w);
        std::vector<pollfd> fds(1);
        std::optional<clock::time_point> wake = deadline;
        if (auto r = next_repeat(); r && (!wake || *r < *wake)) wake = r;
        if (sources_.gather(fds, wake)) {
            sources_.run(fds, 1, false);
            return std::nullopt;
        }
        if (deadline && *deadline <= clock::now()) return std::nullopt;
        if (!receive(wake, fds)) {
            note_loss();
            return event{event::type::connection_lost};
        }
        if (!s_->queue.empty()) continue;
        if (sources_.run(fds, 1, true)) return std::nullopt;
    }
}

} // namespace

} // namespace wayland

std::unique_ptr<backend> connect_wayland(std::string& error, int socket) {
    using namespace wayland;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        error = "no Wayland display: WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    auto s = std::make_unique<wayland_state>();
    s->display = socket >= 0 ? wl_display_connect_to_fd(socket) : wl_display_connect(nullptr);
    if (s->display == nullptr) {
        error = std::string("cannot connect to the Wayland display \"") + name + "\"";
        return nullptr;
    }
    listen_to_registry(*s);
    // The globals, then what the new ones say of themselves (outputs their scale, seats their
    // devices): two round trips.
    bool ok = wl_display_roundtrip(s->display) >= 0 && wl_display_roundtrip(s->display) >= 0;
    if (ok && (s->compositor == nullptr || s->shm == nullptr || s->wm_base == nullptr)) {
        error = std::string("the Wayland display \"") + name + "\" offers no xdg-shell windows";
        ok = false;
    } else if (!ok) {
        error = std::string("the connection to the Wayland display \"") + name + "\" broke while starting";
    }
    if (!ok) {
        s->windows.clear();
        forget_globals(*s);
        wl_display_disconnect(s->display);
        return nullptr;
    }
    for (const auto& out : s->outputs) {
        out->scale = out->pending_scale; // a compositor that never says it is done has still said it
        s->scale = std::max(s->scale, out->scale);
    }
    // The token is this program's alone: the opener a link starts, say, must not come up with it.
    // Launchers that also start X11 programs pass it as the startup notification's id as well, and
    // some only that way.
    for (const char* variable : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        if (auto token = activation_token_of(std::getenv(variable)); token && s->activation_token.empty())
            s->activation_token = *token;
        ::unsetenv(variable);
    }
    return std::make_unique<wayland_display>(std::move(s));
}

} // namespace display
