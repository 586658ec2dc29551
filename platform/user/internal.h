// What the parts of the window manager share among themselves.
#pragma once

#include "platform/display/backend.h"
#include "platform/user/window.h"

#include <deque>

namespace user {

// Classes and windows (window_table.cpp).
window_class* find_class(LPCSTR name);
ATOM register_class(const WNDCLASS& wc);
// "Static", "Button" and the dialog class (system_classes.cpp). Done once, at start-up.
void register_system_classes();
inline constexpr char dialog_class_name[] = "#32770";
HWND create_window(const CREATESTRUCT& cs, window_class* cls);
bool destroy_window(window* w);
// Every window left, freed without messages (user::end).
void free_all_windows();

// Hooks (hooks.cpp): false when a creation hook refuses the window.
bool cbt_allows_create(HWND hwnd, CREATESTRUCT* cs);

// Messages and timers (message_queue.cpp, timers.cpp).
void forget_window(window* w); // drops its queued messages and timers
void post(const MSG& msg);
// Input from the display, queued behind posted messages; `typed` is the character a key
// message's key types, which TranslateMessage finds there.
void post_input(const MSG& msg, char typed = 0);
std::optional<MSG> next_due_timer(display::clock::time_point now);
std::optional<display::clock::time_point> next_timer_deadline();
void kill_timers_of(HWND hwnd);
display::clock::time_point now();

// The paint cycle (paint_cycle.cpp).
// The platform's rule: a parent without WS_CLIPCHILDREN paints under its children. Its contexts
// reach into them, and whatever of them it paints over is theirs to paint again.
bool paints_under_children(const window* w);
// Which children an invalidation reaches: those the parent paints under, all of them, or none.
enum class child_reach : std::uint8_t { by_style, all, none };
// Adds `rect` (client coordinates; null for all) to the window's update region. `frame` also
// marks its non-client edges for repainting.
void invalidate(window* w, const RECT* rect, bool erase, child_reach reach, bool frame);
// The next window of this tree that owes a paint, in paint order, or null.
window* next_to_paint(window* top);
// Hands every finished top-level surface's dirty area to the backend.
void present_finished();
void paint_now(window* w, bool with_children);
// What of the window can be drawn on, in surface coordinates: its client area or its whole
// window rectangle, less whatever covers it.
gdi::region visible_region(const window* w, bool client_area);

// BeginPaint's steps, in the order it takes them.
// 1. The non-client area: WM_NCPAINT when the edges owe a paint. Null when the window went away
//    meanwhile.
window* paint_non_client(HWND hwnd);
// 2. The visible area: the update region, where it can be seen, becomes the area this paint may
//    touch (surface coordinates) and is cleared; the children under it owe that part again.
struct paint_area {
    gdi::region on_surface;
    RECT bounds; // of the update region, client coordinates (PAINTSTRUCT's rcPaint)
};
paint_area take_update(window* w);
// 3. The background: WM_ERASEBKGND with `dc` when an erase is owed. True when the background
//    still needs erasing (PAINTSTRUCT's fErase): it was owed and the window did not erase it.
bool erase_background(window* w, HDC dc);

// Input (input.cpp).
void release_input_state(window* w);
void dispatch_backend_event(const display::event& e);
// The desktop moved or sized a top-level window to `r` (its client area on the screen): the
// window follows as if the program had moved it, with WM_WINDOWPOSCHANGED (WM_MOVE, WM_SIZE) and
// its new area painted, and the backend is not asked to move it again.
void place_from_display(window* top, const RECT& r);
window* window_at(window* top, POINT surface_point, LRESULT* hit);

// System colours (system_colours.cpp): their brushes made, and the drawing services told what a
// brush of COLOR_x + 1 is. Done once, at start-up.
void install_system_colours();

// Built-in controls.
LRESULT static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

inline display::window_id backend_id(const window* top) { return reinterpret_cast<display::window_id>(top->handle); }
// The backend showing the top-level window `top`; null when there is none, or when the window is
// gone from it (destroyed by another program) and nothing may be asked about it any more.
inline display::backend* backend_of(const window* top) {
    return top->top_level && top->top_level->registered ? display::current() : nullptr;
}

} // namespace user
