// Where windows are: rectangles, coordinate mapping, moving, sizing, z-order and showing.
#include "platform/user/internal.h"

#include <algorithm>

namespace user {

// Every side gets the same width: 1 for WS_BORDER, 1 for a static edge and 2 for a client edge. A
// child with a border and a client edge gets 3 on each side.
RECT non_client_insets(DWORD style, DWORD ex_style, bool child) {
    // Top-level windows have no edges of ours: the desktop draws their frame.
    if (!child) return {0, 0, 0, 0};
    LONG edge = 0;
    if ((style & WS_BORDER) != 0) edge += 1;
    if ((ex_style & WS_EX_STATICEDGE) != 0) edge += 1;
    if ((ex_style & WS_EX_CLIENTEDGE) != 0) edge += 2;
    return {edge, edge, edge, edge};
}

// The min/max clamping keeps the client rectangle from turning inside out. With width 4 and insets
// of 3, left is min(3,4)=3 and right is max(3,4-3)=3, which gives an empty client. A top-level
// window has zero insets, so its client fills its rectangle.
void compute_client(window* w) {
    const RECT in = non_client_insets(w->style, w->ex_style, w->parent != nullptr);
    const LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    w->client = {std::min(in.left, width), std::min(in.top, height), std::max(in.left, width - in.right),
                 std::max(in.top, height - in.bottom)};
}

// The surface is kept while it already matches the client size. A zero or over-limit client leaves
// the window with an empty surface, and without a display backend a plain gdi surface is made.
void fit_surface(window* w) {
    if (!w->top_level) return;
    const int cw = w->client_width(), ch = w->client_height();
    gdi::surface& pixels = w->top_level->pixels;
    if (pixels.width() == cw && pixels.height() == ch) return;
    pixels = gdi::surface(); // let go first: the display may make the new one where the old one was
    if (cw <= 0 || ch <= 0 || !top_level_state::size_allowed(cw, ch)) return;
    display::backend* b = backend_of(w);
    pixels = b != nullptr ? b->make_surface(backend_id(w), cw, ch) : gdi::surface(cw, ch, 0);
}

// The client is computed before the surface because fit_surface sizes the surface from it.
void recompute_client(window* w) {
    compute_client(w);
    fit_surface(w);
}

window* top_level_of(window* w) {
    while (w != nullptr && w->parent != nullptr) w = w->parent;
    return w;
}

const window* top_level_of(const window* w) {
    while (w != nullptr && w->parent != nullptr) w = w->parent;
    return w;
}

// The function recurses to the top level. A child adds its rectangle offset, which is in the
// parent's client coordinates, plus its own client offset. A child at left 10 with client left 2,
// inside a parent whose client origin is 5, gets x = 17.
POINT client_origin(const window* w) {
    if (w->parent == nullptr) return {w->client.left, w->client.top};
    const POINT p = client_origin(w->parent);
    return {p.x + w->rect.left + w->client.left, p.y + w->rect.top + w->client.top};
}

RECT window_rect_on_surface(const window* w) {
    // A top-level window's rectangle is in screen coordinates, and its surface starts at its own
    // corner.
    if (w->parent == nullptr) return {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    const POINT p = client_origin(w->parent);
    return {p.x + w->rect.left, p.y + w->rect.top, p.x + w->rect.right, p.y + w->rect.bottom};
}

RECT client_rect_on_surface(const window* w) {
    const POINT o = client_origin(w);
    return {o.x, o.y, o.x + w->client_width(), o.y + w->client_height()};
}

// Surface coordinates are relative to the top-level window's rectangle corner, so the screen point
// is that corner plus p.
POINT surface_to_screen(const window* top, POINT p) { return {p.x + top->rect.left, p.y + top->rect.top}; }

// The window itself may be a minimised top-level window and still counts as shown; only its
// descendants are hidden by the minimise.
bool shown_on_screen(const window* w) {
    for (const window* p = w; p != nullptr; p = p->parent) {
        if (!p->visible()) return false;
        // A minimised window shows only its icon, none of its children.
        if (p != w && p->top_level && p->top_level->iconic) return false;
    }
    return true;
}

} // namespace user

using namespace user;

namespace {

// This gives the screen position of the window's client origin, which all of the point-mapping
// calls below use.
POINT screen_of_client(const window* w) { return surface_to_screen(top_level_of(w), client_origin(w)); }

// Only a child has an area drawn by its parent; for a top-level window this does nothing.
void invalidate_parent_area(window* w, const RECT& rect_in_parent) {
    if (w->parent != nullptr) {
        invalidate(w->parent, &rect_in_parent, true, child_reach::by_style, false);
    }
}

} // namespace

// The rectangle grows outward by the insets, using the child rule when WS_CHILD is set. A
// top-level rectangle comes back unchanged.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL /*menu: windows here have no menu bar*/, DWORD ex_style) {
    if (rect == nullptr) return FALSE;
    const RECT in = non_client_insets(style, ex_style, (style & WS_CHILD) != 0);
    *rect = {rect->left - in.left, rect->top - in.top, rect->right + in.right, rect->bottom + in.bottom};
    return TRUE;
}

// The client rectangle is reported in its own coordinates, so it always starts at 0,0.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    window* w = find_window(hwnd);
    if (w == nullptr || rect == nullptr) return FALSE;
    *rect = {0, 0, w->client_width(), w->client_height()};
    return TRUE;
}

// For a top-level window this gives its own rectangle, because its surface begins at that
// rectangle's corner.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    window* w = find_window(hwnd);
    if (w == nullptr || rect == nullptr) return FALSE;
    const RECT s = window_rect_on_surface(w);
    const POINT o = surface_to_screen(top_level_of(w), {s.left, s.top});
    *rect = {o.x, o.y, o.x + (s.right - s.left), o.y + (s.bottom - s.top)};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    window* w = find_window(hwnd);
    if (w == nullptr || point == nullptr) return FALSE;
    const POINT o = screen_of_client(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    window* w = find_window(hwnd);
    if (w == nullptr || point == nullptr) return FALSE;
    const POINT o = screen_of_client(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

// A null handle stands for the screen, while a stale handle makes the call fail with 0. The return
// value packs dx into the low word and dy into the high word, so dx = -5 becomes 0xFFFB.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    window* a = from != nullptr ? find_window(from) : nullptr;
    window* b = to != nullptr ? find_window(to) : nullptr;
    if ((from != nullptr && a == nullptr) || (to != nullptr && b == nullptr) || points == nullptr) return 0;
    const POINT fa = a != nullptr ? screen_of_client(a) : POINT{0, 0};
    const POINT fb = b != nullptr ? screen_of_client(b) : POINT{0, 0};
    const LONG dx = fa.x - fb.x, dy = fa.y - fb.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(static_cast<WORD>(dx) | (static_cast<DWORD>(static_cast<WORD>(dy)) << 16));
}

// WM_WINDOWPOSCHANGING receives pos and may edit it; everything after is computed from the edited
// pos, not from the arguments. The tracker is checked after each message because the handler may
// destroy the window.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags) {
    window* w = find_window(hwnd);
    if (w == nullptr) return FALSE;
    const RECT old_rect = w->rect;
    const RECT old_client = w->client;
    WINDOWPOS pos{hwnd, insert_after, x, y, width, height, flags};
    const window_tracker tracked(w);
    send(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!tracked.survived(w)) return FALSE;

    RECT r = w->rect;
    if ((pos.flags & SWP_NOMOVE) == 0) {
        // A move keeps the current width and height.
        r = {pos.x, pos.y, pos.x + (r.right - r.left), pos.y + (r.bottom - r.top)};
    }
    if ((pos.flags & SWP_NOSIZE) == 0) {
        // A negative size is clamped to 0.
        r.right = r.left + std::max(pos.cx, 0);
        r.bottom = r.top + std::max(pos.cy, 0);
    }
    bool reordered = false;
    // Only a child's place among its siblings changes here, and the list of top-level windows
    // keeps its order. Null puts the window on top, and the handle value 1 puts it at the bottom.
    // Otherwise it goes behind the named sibling; a handle that is not a sibling, including the
    // window's own, already erased, puts it at the bottom.
    if ((pos.flags & SWP_NOZORDER) == 0 && w->parent != nullptr) {
        auto& siblings = w->parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), w));
        const auto bottom = reinterpret_cast<HWND>(std::uintptr_t{1});
        if (pos.hwndInsertAfter == nullptr) siblings.insert(siblings.begin(), w);
        else if (pos.hwndInsertAfter == bottom) siblings.push_back(w);
        else {
            auto it = std::find(siblings.begin(), siblings.end(), find_window(pos.hwndInsertAfter));
            siblings.insert(it == siblings.end() ? siblings.end() : it + 1, w);
        }
        reordered = true;
    }
    w->rect = r;
    const bool frame_changed = (pos.flags & SWP_FRAMECHANGED) != 0;
    recompute_client(w);
    const bool moved = r.left != old_rect.left || r.top != old_rect.top;
    const bool sized = (r.right - r.left) != (old_rect.right - old_rect.left) ||
                       (r.bottom - r.top) != (old_rect.bottom - old_rect.top);

    // placed_by_display is set only while place_from_display applies a rectangle from the display.
    // When the result equals it, the backend is not told about a move it made itself.
    const RECT* told = w->top_level ? w->top_level->placed_by_display : nullptr;
    const bool as_told = told != nullptr && told->left == r.left && told->top == r.top && told->right == r.right &&
                         told->bottom == r.bottom;
    if (w->top_level && (moved || sized) && w->top_level->registered && !as_told)
        if (display::backend* b = display::current()) b->move_window(backend_id(w), w->rect);

    // The move has already happened, so a window destroyed by this message still gets TRUE.
    send(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (!tracked.survived(w)) return TRUE;

    // A move, size or reorder repaints both the old and the new area in the parent. A resized
    // top-level window is repainted in full, and so is any window whose frame or client changed.
    if ((pos.flags & SWP_NOREDRAW) == 0 && w->visible()) {
        if (moved || sized || reordered) {
            invalidate_parent_area(w, old_rect);
            invalidate_parent_area(w, w->rect);
            if (w->top_level && sized) invalidate(w, nullptr, true, child_reach::all, true);
        }
        const bool client_changed = old_client.left != w->client.left || old_client.top != w->client.top ||
                                    old_client.right != w->client.right || old_client.bottom != w->client.bottom;
        if (frame_changed || client_changed) invalidate(w, nullptr, true, child_reach::all, true);
    }
    // Show and hide flags are applied last, through ShowWindow. SW_SHOWNA shows without
    // activating.
    if ((pos.flags & SWP_SHOWWINDOW) != 0) ShowWindow(hwnd, SW_SHOWNA);
    if ((pos.flags & SWP_HIDEWINDOW) != 0) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

// The pointer to r is set only for the length of this call and cleared afterwards if the window
// survived, so SetWindowPos can recognise the display's own placement.
void user::place_from_display(window* top, const RECT& r) {
    const RECT& now = top->rect;
    if (now.left == r.left && now.top == r.top && now.right == r.right && now.bottom == r.bottom) return;
    const HWND h = top->handle;
    top->top_level->placed_by_display = &r;
    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (window* still = find_window(h); still != nullptr && still->top_level)
        still->top_level->placed_by_display = nullptr;
}

// Passing FALSE for repaint adds SWP_NOREDRAW, so the move leaves no area invalidated.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Minimise and restore are applied before the visibility check, so minimising an already visible
// window still marks it iconic. A restore repaints the whole tree. The return value is the
// visibility before the call.
BOOL ShowWindow(HWND hwnd, int command) {
    window* w = find_window(hwnd);
    if (w == nullptr) return FALSE;
    const BOOL was_visible = w->visible() ? TRUE : FALSE;
    const bool show = command != SW_HIDE;
    display::backend* b = backend_of(w);

    if (w->top_level && (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED)) {
        w->top_level->iconic = true;
        w->style |= WS_MINIMIZE;
    } else if (w->top_level && (command == SW_RESTORE || command == SW_SHOWNORMAL) && w->top_level->iconic) {
        w->top_level->iconic = false;
        w->style &= ~WS_MINIMIZE;
        invalidate(w, nullptr, true, child_reach::all, true);
    }
    // When visibility does not change, no WM_SHOWWINDOW is sent.
    if (show == (was_visible != FALSE)) return was_visible;

    const window_tracker tracked(w);
    send(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!tracked.survived(w)) return was_visible;
    if (show) {
        w->style |= WS_VISIBLE;
        invalidate(w, nullptr, true, child_reach::all, true);
        if (w->top_level && b != nullptr) {
            b->show_window(backend_id(w), true);
            // The window is activated unless the command was SW_SHOWNA or SW_SHOWMINIMIZED.
            if (command != SW_SHOWNA && command != SW_SHOWMINIMIZED) {
                b->activate(backend_id(w));
            }
        }
    } else {
        // Input state is released when the focus lies in this window or any descendant. Pending
        // paint is dropped on hide, and a hidden child gets its area repainted by its parent.
        if (GetFocus() != nullptr && (GetFocus() == hwnd || IsChild(hwnd, GetFocus()))) release_input_state(w);
        w->style &= ~WS_VISIBLE;
        w->update.clear();
        w->erase_pending = w->frame_pending = false;
        if (w->top_level) {
            if (b != nullptr) b->show_window(backend_id(w), false);
        } else {
            invalidate_parent_area(w, w->rect);
        }
    }
    NotifyWinEvent(show ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, hwnd, OBJID_WINDOW, CHILDID_SELF);
    return was_visible;
}

// The whole ancestor chain is checked, so a visible child of a hidden or minimised window reports
// FALSE.
BOOL IsWindowVisible(HWND hwnd) {
    window* w = find_window(hwnd);
    return w != nullptr && shown_on_screen(w) ? TRUE : FALSE;
}

// Only top-level windows carry the iconic state, so a child always reports FALSE.
BOOL IsIconic(HWND hwnd) {
    window* w = find_window(hwnd);
    return w != nullptr && w->top_level && w->top_level->iconic ? TRUE : FALSE;
}
