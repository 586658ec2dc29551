// The boundary between the window manager and whatever shows its windows: an X11 connection or
// the in-memory headless display. It is deliberately thin: it shows finished pixels of top-level
// windows and reports raw input, close requests, state changes and windows destroyed under it. Invalidation, paint
// order, timers and the modal loop all live above it, so they run the same on every backend.
#pragma once

#include "platform/gdi/display_metrics.h"

#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace display {

using clock = std::chrono::steady_clock;
using window_id = std::uint64_t;

enum class cursor_shape : std::uint8_t { arrow, hand };

// What the window manager tells the backend about a top-level window when it is made.
struct window_traits {
    RECT frame;          // screen rectangle of the client area (the desktop draws any caption)
    std::string title;   // UTF-8
    bool dialog = false; // a dialog box: typed as one and modal
    bool fixed_size = false;
    bool minimize_box = false;
    bool maximize_box = false;
    bool taskbar = true;
};

enum class modifier : std::uint8_t { none = 0, shift = 1, control = 2, alt = 4 };
constexpr modifier operator|(modifier a, modifier b) {
    return static_cast<modifier>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has(modifier set, modifier m) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(m)) != 0;
}

struct event {
    enum class type : std::uint8_t {
        key_down, // key: virtual key, scan code, character it types (0 for none), modifiers
        key_up,
        mouse_move,  // position in the window's client coordinates
        button_down, // button: 1 left, 2 middle, 3 right
        button_up,
        close_request, // the desktop's close box or the window manager's close command
        minimized,
        restored,
        focus_in,
        focus_out,
        // Another program destroyed the window (the backend has forgotten it and asks nothing
        // more about it); the window manager destroys the window as if the program had.
        destroyed,
        // The desktop moved or sized the window (its window manager, another program): x, y,
        // width and height of its client area on the screen, as it now is.
        placed,
        // The desktop's scale changed under the program's windows: the DPI they are drawn at is
        // now `dpi` (backend::dpi() says so from now on).
        dpi_changed,
        connection_lost // the display went away; the program cannot go on
    };
    type kind;
    window_id window = 0;
    unsigned virtual_key = 0;
    // Where the key is on the keyboard (platform/display/scan_codes.h); 0 when that is not known.
    unsigned scan_code = 0;
    bool extended = false;
    // What the key types, in Windows-1252; travels here and nowhere else, to TranslateMessage.
    char character = 0;
    modifier modifiers = modifier::none;
    bool repeat = false;
    // A key as the desktop itself names it, for screen readers, which bind their commands to the
    // desktop's keys: its key symbol (an X keysym), the display's code for the key, the modifier
    // state the desktop reported with it, and the desktop's time of the event in milliseconds.
    // 0 where the display has none.
    std::uint32_t keysym = 0;
    std::uint32_t key_code = 0;
    std::uint32_t key_state = 0;
    std::uint32_t time = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int button = 0;
    int dpi = 0;
};

// Something besides the display that the program's one wait waits on (the accessibility bus's
// connection). The backend polls its descriptor together with the display's and runs it inside
// the wait when the descriptor is ready, its deadline has come or it has work in hand; the wait
// then returns, so that whatever the work changed (a message posted, a window invalidated) is
// seen before the program sleeps again. A source runs after the program's first frame is out.
class wait_source {
public:
    virtual ~wait_source() = default;
    struct interest {
        int fd = -1;      // none: -1
        short events = 0; // poll() events
        std::optional<clock::time_point> deadline;
        bool ready = false; // work in hand: the wait does not sleep
    };
    virtual interest wanted() = 0;
    // A slice of work short enough not to hold up input and painting; `revents` is what poll()
    // reported for the descriptor (0 when the source ran for its deadline or its work in hand).
    virtual void run(short revents) = 0;
};

class backend {
public:
    virtual ~backend() = default;

    virtual int dpi() const = 0;
    // How the desktop wants text smoothed; a desktop that says nothing gets the default.
    virtual gdi::font_smoothing font_smoothing() const { return {}; }
    virtual RECT screen() const = 0;
    virtual RECT work_area() const = 0;
    // Whether the desktop tells the program where its windows are on the screen. A Wayland
    // compositor keeps that to itself: the positions the window manager holds are its own guesses.
    virtual bool knows_screen_positions() const { return true; }

    virtual void create_window(window_id id, const window_traits& traits) = 0;
    virtual void destroy_window(window_id id) = 0;
    virtual void show_window(window_id id, bool visible) = 0;
    virtual void move_window(window_id id, const RECT& frame) = 0;
    virtual void set_title(window_id id, const std::string& title) = 0; // UTF-8
    // Brings the window to the foreground and gives it the keyboard.
    virtual void activate(window_id id) = 0;
    virtual void set_cursor(window_id id, cursor_shape shape) = 0;
    // Shows `dirty` (surface coordinates) of the window's finished surface.
    virtual void present(window_id id, const gdi::surface& pixels, const gdi::region& dirty) = 0;
    // The surface for the window's pixels, `width` x `height` and black: a display that can show
    // memory of its own without a copy (X11's shared memory, Wayland's wl_shm buffers) makes it
    // there, the others on the heap.
    virtual gdi::surface make_surface(window_id, int width, int height) { return gdi::surface(width, height, 0); }
    // The window manager is about to draw into the window's surface, `pixels` (the one make_surface
    // made, or any other). A display that may still be reading what it was last given to show,
    // straight from the surface, waits until it is done, or moves the surface to memory of its own
    // that nobody reads, with the same pixels; either holds what it shows back until the drawing
    // is presented.
    virtual void begin_drawing(window_id, gdi::surface& /*pixels*/) {}

    virtual clock::time_point now() const = 0;
    // The next event, waiting until `deadline` at the latest (forever without one); nothing when
    // the deadline passed first.
    virtual std::optional<event> wait_event(std::optional<clock::time_point> deadline) = 0;
    // The next event if one is already there; never waits.
    virtual std::optional<event> poll_event() = 0;

    // Whether the display went away for good (the connection_lost event said so): the program's
    // entry then decides how it ends.
    virtual bool lost() const { return false; }

    // The address of the accessibility bus the desktop announces on the display, if any. Asked
    // only after the first frame: it may cost a round trip.
    virtual std::optional<std::string> accessibility_bus() { return std::nullopt; }
    // Joins a source to the wait (a backend that never sleeps for real has no use for one and
    // ignores it); the source stays the caller's and is removed before it goes.
    virtual void add_wait_source(wait_source*) {}
    virtual void remove_wait_source(wait_source*) {}
};

// The backend in use. There is none until one is installed; the window manager refuses to make
// top-level windows without one.
backend* current();
// Installs a backend (or none) and returns the previous one.
std::unique_ptr<backend> install(std::unique_ptr<backend> b);
// For a program's entry once its message loops have ended: when the installed display went away
// under them, says so in one line on stderr and returns true (the program failed, whatever its own
// code says); the display stays installed, for the entry to let go.
bool say_if_display_lost();

} // namespace display
