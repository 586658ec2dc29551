// The window manager's own records: window classes, windows and the tree they form, and the
// lookups that turn handles into records. Everything here is internal to platform/user.
#pragma once

#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"
#include "platform/handles/handle_table.h"
#include "platform/user/winuser.h"

#include <memory>
#include <string>
#include <vector>

namespace user {

struct window_class {
    std::string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    int wnd_extra = 0;
    HINSTANCE instance = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int live_windows = 0;
};

// What only a top-level window has: the surface its whole tree paints into, and what of it has
// been painted since it was last shown.
struct top_level_state {
    // The largest surface a window gets: 16384 pixels on a side and an 8K screen's worth of
    // pixels (128 MiB), as large as any desktop shows. Sizes can come from outside the program
    // (a dialog template), and far less than the drawing services' own limit must do for them.
    static bool size_allowed(std::int64_t width, std::int64_t height) {
        return width > 0 && height > 0 && width <= 16384 && height <= 16384 && width * height <= 7680 * 4320;
    }

    gdi::surface pixels;
    gdi::region dirty;       // surface coordinates
    bool registered = false; // known to the display backend
    // Being moved or sized to where the desktop already put it: the backend is not told again.
    const RECT* placed_by_display = nullptr;
    bool iconic = false;
    HWND focus = nullptr; // the child that had the keyboard when the window lost it
};

struct window : handles::object {
    window() : handles::object(handles::kind::window) {}

    HWND handle = nullptr;
    window_class* cls = nullptr;
    WNDPROC proc = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD ex_style = 0;
    LONG_PTR id = 0; // the control id of a child
    HINSTANCE instance = nullptr;
    LONG_PTR user_data = 0;
    std::vector<LONG_PTR> extra; // the class's window extra bytes, in pointer-sized slots

    window* parent = nullptr;
    std::vector<window*> children; // z-order: front() is the top

    RECT rect{};   // window rectangle: in the parent's client coordinates, or the screen's
    RECT client{}; // client rectangle, relative to the window rectangle's top-left corner

    gdi::region update;         // client coordinates
    bool erase_pending = false; // WM_ERASEBKGND owed at the next BeginPaint
    bool frame_pending = false; // WM_NCPAINT owed
    bool painting = false;      // between BeginPaint and EndPaint
    unsigned invalidations = 0; // counts changes to the update region
    bool destroying = false;

    std::unique_ptr<top_level_state> top_level; // top-level windows only

    bool visible() const { return (style & WS_VISIBLE) != 0; }
    bool needs_paint() const { return !update.empty() || frame_pending; }
    int client_width() const { return client.right - client.left; }
    int client_height() const { return client.bottom - client.top; }
};

// Handle lookup: null for null, stale and foreign handles.
window* find_window(HWND hwnd);
// Every live top-level window, oldest first.
const std::vector<window*>& top_level_windows();
window* top_level_of(window* w);
const window* top_level_of(const window* w);
std::size_t live_window_count();

// Geometry in the coordinates of a window's top-level surface.
POINT client_origin(const window* w);
RECT window_rect_on_surface(const window* w);
RECT client_rect_on_surface(const window* w);
POINT surface_to_screen(const window* top, POINT p);
// Visible as far as its ancestors go, and not inside a minimised top-level window.
bool shown_on_screen(const window* w);

// The width of the edges a child's styles give it.
RECT non_client_insets(DWORD style, DWORD ex_style, bool child);
// The client rectangle from the window rectangle and the styles; for a top-level window, a surface
// of its size too (made by the display once the window is known to it).
void compute_client(window* w);
void fit_surface(window* w);
void recompute_client(window* w);

LRESULT send(window* w, UINT message, WPARAM wparam, LPARAM lparam);

// A window that may be gone after the next message, hook or event: its handler runs the program's
// code, which may destroy it (and anything else). Ask `survived` after each such call before
// touching the record again; it refreshes the pointer, or says the window went. Handles carry
// generations, so a handle whose window went never finds a window made later in its slot.
class window_tracker {
public:
    explicit window_tracker(HWND hwnd) : handle_(hwnd) {}
    explicit window_tracker(const window* w) : handle_(w->handle) {}

    HWND handle() const { return handle_; }
    // `w` made the window's record again; false, and `w` null, when the window is gone.
    bool survived(window*& w) const { return (w = find_window(handle_)) != nullptr; }
    bool gone() const { return find_window(handle_) == nullptr; }

private:
    HWND handle_;
};

} // namespace user
