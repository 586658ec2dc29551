#include "platform/display/x11/x11_display.h"
#include "platform/display/wait_sources.h"

#include "platform/display/x11/accessibility_bus.h"
#include "platform/display/x11/desktop.h"
#include "platform/display/x11/monitors.h"
#include "platform/display/x11/window_properties.h"
#include "platform/display/x11/x11_state.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <vector>

namespace display {

namespace x11 {

namespace {

constexpr std::uint32_t window_events =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
    XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_FOCUS_CHANGE |
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

// A position as the protocol can say it: 16 bits, signed.
std::int16_t coordinate(LONG v) { return static_cast<std::int16_t>(std::clamp<LONG>(v, INT16_MIN, INT16_MAX)); }
// A window's width or height from its rectangle's edges, whatever they are.
std::uint16_t extent(LONG from, LONG to) {
    return static_cast<std::uint16_t>(std::clamp<long long>(static_cast<long long>(to) - from, 1, INT16_MAX));
}

class x11_display final : public backend {
public:
    x11_display(x11_state s, const desktop_resources& desktop) : desktop_(desktop), s_(std::move(s)) {}
    ~x11_display() override {
        while (!s_.windows.empty()) destroy(s_.windows.begin()->second);
        // One last round trip, so that an error of ours in the last requests is still said.
        if (!lost_ && !s_.conn->broken()) {
            std::free(xcb_get_input_focus_reply(s_.conn->get(), xcb_get_input_focus(s_.conn->get()), nullptr));
            drain();
        }
    }

    int dpi() const override { return desktop_.dpi; }
    gdi::font_smoothing font_smoothing() const override { return desktop_.smoothing; }
    RECT screen() const override {
        if (const desktop_geometry* g = geometry_at_start()) return g->screen;
        return screen_rect(*s_.conn);
    }
    RECT work_area() const override {
        if (const desktop_geometry* g = geometry_at_start()) return g->work_area;
        return x11::work_area(*s_.conn);
    }

    void create_window(window_id id, const window_traits& traits) override;
    void destroy_window(window_id id) override {
        if (x11_window* w = s_.find_id(id)) destroy(*w);
    }
    void show_window(window_id id, bool visible) override;
    void move_window(window_id id, const RECT& frame) override;
    void set_title(window_id id, const std::string& title) override {
        if (x11_window* w = s_.find_id(id)) set_title_properties(*s_.conn, w->xid, title);
    }
    void activate(window_id id) override;
    void set_cursor(window_id id, cursor_shape shape) override;
    void present(window_id id, const gdi::surface& pixels, const gdi::region& dirty) override;
    gdi::surface make_surface(window_id id, int width, int height) override {
        if (x11_window* w = s_.find_id(id))
            if (auto in_segment = w->pixels->make_surface(width, height)) return std::move(*in_segment);
        return gdi::surface(width, height, 0);
    }
    void begin_drawing(window_id id, gdi::surface&) override {
        if (x11_window* w = s_.find_id(id)) w->pixels->begin_drawing();
    }

    clock::time_point now() const override { return clock::now(); }
    std::optional<event> wait_event(std::optional<clock::time_point> deadline) override;
    std::optional<event> poll_event() override;

    bool lost() const override { return lost_; }
    std::optional<std::string> accessibility_bus() override { return read_accessibility_bus(*s_.conn); }
    void add_wait_source(wait_source* source) override { sources_.add(source); }
    void remove_wait_source(wait_source* source) override { sources_.remove(source); }

private:
    void destroy(x11_window& w);
    void drain();
    void show_cursor(x11_window& w);
    void map_if_pending(x11_window& w);
    void finish_start();
    // The placement of the first windows asks the screen and the work area more than once, and
    // each question was a trip to the server: until the first frame is out, the answers to the
    // questions sent as the connection was made serve (they travel while the program reads its
    // resources and lays out its text). After it, each question asks the server anew.
    const desktop_geometry* geometry_at_start() const {
        if (s_.started) return nullptr;
        if (s_.geometry_asked) {
            s_.geometry_at_start = read_desktop_geometry(*s_.conn, *s_.geometry_asked);
            s_.geometry_asked.reset();
        }
        return s_.geometry_at_start ? &*s_.geometry_at_start : nullptr;
    }

    desktop_resources desktop_;
    mutable x11_state s_; // asking about the desktop is a round trip even in a const query
    bool lost_ = false;
    bool started_ = false; // what the first frame did not need has been done
    wait_sources sources_;
};

void x11_display::create_window(window_id id, const window_traits& traits) {
    connection& c = *s_.conn;
    const xcb_window_t xid = xcb_generate_id(c.get());
    const std::uint16_t width = extent(traits.frame.left, traits.frame.right);
    const std::uint16_t height = extent(traits.frame.top, traits.frame.bottom);
    // No background: the server would clear the window before each Expose and the user would
    // see it flash; the presenter's copy covers every exposed pixel instead.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, XCB_GRAVITY_NORTH_WEST, window_events};
    xcb_create_window(c.get(), s_.format.depth, xid, c.root(), coordinate(traits.frame.left),
                      coordinate(traits.frame.top), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s_.format.visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK, values);
    set_initial_properties(c, xid, traits);
    // The first window made ends the launch; it quotes the launch to the window manager.
    if (!s_.launched.id.empty() && s_.launch_window == XCB_NONE) {
        mark_launch_window(c, xid, s_.launched);
        s_.launch_window = xid;
    }
    x11_window& w = s_.windows[xid];
    w.id = id;
    w.xid = xid;
    w.traits = traits;
    w.parent = c.root();
    w.placed = traits.frame;
    w.pixels = std::make_unique<presenter>(c, xid, s_.format, s_.shm, width, height);
    if (started_) show_cursor(w);
}

void x11_display::destroy(x11_window& w) {
    const xcb_window_t xid = w.xid;
    if (xid == s_.launch_window) s_.launch_window = XCB_NONE; // the next window ends the launch
    w.pixels.reset();
    xcb_destroy_window(s_.conn->get(), xid);
    s_.windows.erase(xid);
}

void x11_display::show_window(window_id id, bool visible) {
    x11_window* w = s_.find_id(id);
    if (w == nullptr || w->asked_mapped == visible) return;
    connection& c = *s_.conn;
    w->asked_mapped = visible;
    if (visible) {
        // A window goes up with its first frame rather than blank before it; one that has shown
        // a frame already is mapped at once, and its copy answers the Expose.
        if (w->pixels->has_frame()) xcb_map_window(c.get(), w->xid);
        else w->map_pending = true;
        return;
    }
    w->activate_when_mapped = false;
    if (w->map_pending) {
        w->map_pending = false; // the server never heard of it
        return;
    }
    xcb_unmap_window(c.get(), w->xid);
    // ICCCM withdrawal: a synthetic UnmapNotify tells a reparenting window manager, whose frame
    // would otherwise hide the real one from it.
    xcb_unmap_notify_event_t note{};
    note.response_type = XCB_UNMAP_NOTIFY;
    note.event = c.root();
    note.window = w->xid;
    xcb_send_event(c.get(), 0, c.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&note));
}

void x11_display::move_window(window_id id, const RECT& frame) {
    x11_window* w = s_.find_id(id);
    if (w == nullptr) return;
    w->traits.frame = frame;
    w->placed = frame;
    // Once framed, a window manager places the frame where the window is asked to go.
    const frame_extents around = w->framed ? read_frame_extents(*s_.conn, w->xid) : frame_extents{};
    // The limits first: a window manager refuses a size outside the old ones.
    set_size_hints(*s_.conn, w->xid, w->traits, w->framed ? &around : nullptr);
    const std::uint32_t values[] = {static_cast<std::uint32_t>(coordinate(frame.left - around.left)),
                                    static_cast<std::uint32_t>(coordinate(frame.top - around.top)),
                                    extent(frame.left, frame.right), extent(frame.top, frame.bottom)};
    xcb_configure_window(s_.conn->get(), w->xid,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
}

void x11_display::activate(window_id id) {
    x11_window* w = s_.find_id(id);
    if (w == nullptr || !w->asked_mapped) return;
    // Focus cannot go to a window that is not viewable yet; a window manager ignores windows it
    // does not manage yet. Both are true once the MapNotify has come.
    if (w->mapped) request_activation(s_, *w, false);
    else w->activate_when_mapped = true;
}

void x11_display::set_cursor(window_id id, cursor_shape shape) {
    x11_window* w = s_.find_id(id);
    // The window manager sets the cursor on every mouse move; most of the time it is the same.
    if (w == nullptr || (w->cursor == shape && w->cursor_shown)) return;
    w->cursor = shape;
    show_cursor(*w);
}

void x11_display::show_cursor(x11_window& w) {
    const std::uint32_t cursor = s_.cursor_set->get(w.cursor);
    xcb_change_window_attributes(s_.conn->get(), w.xid, XCB_CW_CURSOR, &cursor);
    w.cursor_shown = true;
}

// Until its first frame is up a window shows the desktop's cursor, and keys wait in the server;
// the cursor theme and the keymap are read once the program first has nothing to do.
void x11_display::finish_start() {
    started_ = true;
    s_.started = true;
    if (s_.geometry_asked) discard_desktop_geometry(*s_.conn, *s_.geometry_asked);
    s_.geometry_asked.reset();
    s_.geometry_at_start.reset();
    read_held_back_states(s_);
    s_.keys->load();
    for (auto& [xid, w] : s_.windows)
        if (!w.cursor_shown) show_cursor(w);
}

void x11_display::present(window_id id, const gdi::surface& pixels, const gdi::region& dirty) {
    x11_window* w = s_.find_id(id);
    if (w == nullptr) return;
    map_if_pending(*w); // first: a put to a window that is not mapped is lost
    w->pixels->present(pixels, dirty);
}

void x11_display::map_if_pending(x11_window& w) {
    if (!w.map_pending) return;
    w.map_pending = false;
    xcb_map_window(s_.conn->get(), w.xid);
}

void x11_display::drain() {
    connection& c = *s_.conn;
    while (reply<xcb_generic_event_t> e = c.next_event()) translate_event(s_, e.get());
    answer_pings(s_);
    if (!lost_ && c.broken()) {
        lost_ = true;
        s_.queue.clear();
    }
}

std::optional<event> x11_display::poll_event() {
    if (s_.queue.empty() && !lost_) {
        drain();
        // Said once here, so that draining ends; waiting says it again every time.
        if (lost_) return event{event::type::connection_lost};
    }
    if (s_.queue.empty()) return std::nullopt;
    event e = s_.queue.front();
    s_.queue.pop_front();
    return e;
}

std::optional<event> x11_display::wait_event(std::optional<clock::time_point> deadline) {
    // A window shown without anything to present still goes up before the program sleeps, and
    // exposures held back while it drew are answered: it has drawn all it will for now.
    for (auto& [xid, w] : s_.windows) {
        map_if_pending(w);
        w.pixels->settle();
    }
    if (!started_) finish_start();
    for (;;) {
        if (auto e = poll_event()) return e;
        // The display is gone for good: nobody may wait on it again.
        if (lost_) return event{event::type::connection_lost};
        xcb_flush(s_.conn->get());
        // While a write would block, xcb reads what the server sends meanwhile into its own queue
        // (answers to a flood of pings, say): poll() would never hear of those events, so they are
        // taken before sleeping.
        if (reply<xcb_generic_event_t> queued{xcb_poll_for_queued_event(s_.conn->get())}) {
            translate_event(s_, queued.get());
            continue;
        }
        std::vector<pollfd> fds{{xcb_get_file_descriptor(s_.conn->get()), POLLIN, 0}};
        std::optional<clock::time_point> wake = deadline;
        if (sources_.gather(fds, wake)) {
            sources_.run(fds, 1, false);
            return std::nullopt;
        }
        int timeout = -1;
        if (wake) {
            const auto left = *wake - clock::now();
            // Rounded up: waking a little early would only mean a second, empty wait.
            const auto ms =
                std::chrono::ceil<std::chrono::milliseconds>(std::max(left, clock::duration::zero())).count();
            timeout = static_cast<int>(std::min<long long>(ms, INT_MAX));
        }
        if (deadline && *deadline <= clock::now()) return std::nullopt;
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            lost_ = true;
            return event{event::type::connection_lost};
        }
        if (sources_.run(fds, 1, true)) return std::nullopt;
    }
}

std::unique_ptr<backend> start(std::unique_ptr<connection> opened, std::string& error) {
    x11_state s;
    s.conn = std::move(opened);
    if (!s.conn) return nullptr;
    connection& c = *s.conn;
    // Every question of the start goes out before the first answer is read: one round trip.
    keyboard::ask(c);
    ask_shm(c);
    ask_randr(c);
    const xcb_get_property_cookie_t resources = ask_desktop_resources(c);
    if (!c.receive_atoms()) {
        error = "the connection to the X display broke while starting";
        return nullptr;
    }
    // Asked now and sent at once, read when the first window is placed.
    s.geometry_asked = ask_desktop_geometry(c);
    xcb_flush(c.get());
    const desktop_resources desktop = read_desktop_resources(c, resources);
    auto format = root_pixel_format(xcb_get_setup(c.get()), c.screen(), error);
    if (!format) return nullptr;
    s.format = *format;
    s.keys = keyboard::open(c, error);
    if (!s.keys) return nullptr;
    s.shm = server_offers_shm(c);
    s.cursor_set = std::make_unique<cursors>(c);
    s.launched = take_launch();
    s.user_time = s.launched.user_time.value_or(XCB_CURRENT_TIME);
    return std::make_unique<x11_display>(std::move(s), desktop);
}

} // namespace

} // namespace x11

std::unique_ptr<backend> connect_x11(std::string& error) { return x11::start(x11::connection::open(error), error); }

std::unique_ptr<backend> connect_x11(xcb_connection_t* c, const std::string& name, std::string& error) {
    return x11::start(x11::connection::adopt(c, 0, name, error), error);
}

} // namespace display
