// Update regions and the paint cycle: what owes a paint, in which order windows paint, the
// contexts they paint with, and when a finished surface is handed to the display.
//
// Order: a parent paints (erase, then paint) before its children; children paint from the top
// of the z-order down; a child with WS_EX_TRANSPARENT waits until every sibling beneath it has
// painted. Children are not clipped by their siblings unless they ask (WS_CLIPSIBLINGS), so
// where they overlap the later painter wins; a parent without WS_CLIPCHILDREN paints under its
// children and so passes on to them whatever of them it is to paint (`paints_under_children`).
#include "platform/gdi/surface_dc.h"
#include "platform/user/internal.h"
#include "platform/user/paint_check.h"
#include "platform/user/state.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace user {

namespace {

bool has_frame(const window* w) {
    const RECT in = non_client_insets(w->style, w->ex_style, w->parent != nullptr);
    return in.left != 0 || in.top != 0 || in.right != 0 || in.bottom != 0;
}

bool subtree_needs_paint(const window* w) {
    if (!w->visible()) return false;
    if (w->needs_paint()) return true;
    return std::any_of(w->children.begin(), w->children.end(), subtree_needs_paint);
}

window* find_next(window* w) {
    if (!shown_on_screen(w)) return nullptr;
    if (w->needs_paint()) return w;
    const auto& kids = w->children;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        window* c = kids[i];
        if ((c->ex_style & WS_EX_TRANSPARENT) != 0 &&
            std::any_of(kids.begin() + static_cast<std::ptrdiff_t>(i) + 1, kids.end(), subtree_needs_paint))
            continue;
        if (window* found = find_next(c)) return found;
    }
    return nullptr;
}

// The children of `w` that `area` (client coordinates) overlaps owe a paint of that part too,
// if `reach` takes it to them.
void pass_to_children(window* w, const RECT& area, bool erase, child_reach reach) {
    if (reach == child_reach::none || (reach == child_reach::by_style && !paints_under_children(w))) return;
    if (gdi::rect_empty(area)) return;
    for (window* c : w->children) {
        if (!c->visible()) continue;
        const RECT overlap = gdi::rect_intersection(area, c->rect);
        if (gdi::rect_empty(overlap)) continue;
        const LONG dx = c->rect.left + c->client.left, dy = c->rect.top + c->client.top;
        const RECT in_child{overlap.left - dx, overlap.top - dy, overlap.right - dx, overlap.bottom - dy};
        const RECT child_client{0, 0, c->client_width(), c->client_height()};
        const RECT inner = gdi::rect_intersection(in_child, child_client);
        const bool touches_frame = gdi::rect_empty(inner) || inner.left != in_child.left || inner.top != in_child.top ||
                                   inner.right != in_child.right || inner.bottom != in_child.bottom;
        invalidate(c, &in_child, erase, reach, touches_frame);
    }
}

gdi::region update_on_surface(const window* w) {
    gdi::region r = w->update;
    const POINT o = client_origin(w);
    r.offset(o.x, o.y);
    return r;
}

bool& paint_check_on() { return the_state().paint_check; }

// With the paint check on, a paint that leaves its context changed is named on stderr: every
// paint is to put back what it changes, and this finds the ones that forget.
void check_restored(const window* w, HDC dc) {
    if (!paint_check_on()) return;
    const std::string changed = gdi::changed_from_defaults(dc);
    if (!changed.empty())
        std::fprintf(stderr, "paint check: a paint of a \"%s\" window (id %d) left its context changed: %s\n",
                     w->cls->name.c_str(), static_cast<int>(w->id), changed.c_str());
}

std::set<HDC>& screen_dcs() { return the_state().screen_dcs; }

// A context on the top-level surface of `w`, which the display may still be reading.
HDC surface_dc(window* w, POINT origin, const gdi::region& area) {
    window* top = top_level_of(w);
    if (display::backend* b = backend_of(top)) b->begin_drawing(backend_id(top), top->top_level->pixels);
    return gdi::create_surface_dc(top->top_level->pixels, origin, area);
}

} // namespace

void check_paints_restore_context(bool on) { paint_check_on() = on; }

bool paints_under_children(const window* w) { return (w->style & WS_CLIPCHILDREN) == 0; }

gdi::region visible_region(const window* w, bool client_area) {
    if (!shown_on_screen(w)) return {};
    const window* top = top_level_of(w);
    gdi::region r(client_area ? client_rect_on_surface(w) : window_rect_on_surface(w));
    for (const window* c = w; c->parent != nullptr; c = c->parent) {
        r.intersect(client_rect_on_surface(c->parent));
        if ((c->style & WS_CLIPSIBLINGS) != 0)
            for (const window* s : c->parent->children) {
                if (s == c) break;
                if (s->visible()) r.subtract(window_rect_on_surface(s));
            }
    }
    if (client_area && !paints_under_children(w))
        for (const window* c : w->children)
            if (c->visible()) r.subtract(window_rect_on_surface(c));
    r.intersect(top->top_level->pixels.bounds());
    return r;
}

void invalidate(window* w, const RECT* rect, bool erase, child_reach reach, bool frame) {
    if (!shown_on_screen(w)) return; // hidden windows collect no paint
    const RECT client{0, 0, w->client_width(), w->client_height()};
    const RECT area = rect != nullptr ? gdi::rect_intersection(*rect, client) : client;
    if (!gdi::rect_empty(area)) {
        w->update.add(area);
        if (erase) w->erase_pending = true;
        ++w->invalidations;
    }
    if (frame && has_frame(w)) {
        w->frame_pending = true;
        ++w->invalidations;
    }
    pass_to_children(w, area, erase, reach);
}

window* next_to_paint(window* top) { return find_next(top); }

void paint_now(window* w, bool with_children) {
    const window_tracker tracked(w);
    while (tracked.survived(w)) {
        window* target = with_children ? find_next(w) : (shown_on_screen(w) && w->needs_paint() ? w : nullptr);
        if (target == nullptr) return;
        const MSG paint{target->handle, WM_PAINT, 0, 0, 0, {0, 0}};
        DispatchMessage(&paint);
    }
}

window* paint_non_client(HWND hwnd) {
    window* w = find_window(hwnd);
    if (w == nullptr || !w->frame_pending) return w;
    w->frame_pending = false;
    const window_tracker tracked(w);
    send(w, WM_NCPAINT, 1, 0);
    return tracked.survived(w) ? w : nullptr;
}

paint_area take_update(window* w) {
    // Whatever of the children this paint covers is theirs to paint again afterwards, even if
    // they painted after the invalidation.
    for (const RECT& r : std::vector<RECT>(w->update.rects())) pass_to_children(w, r, true, child_reach::by_style);
    paint_area out{update_on_surface(w), w->update.bounds()};
    out.on_surface.intersect(visible_region(w, true));
    w->update.clear();
    return out;
}

bool erase_background(window* w, HDC dc) {
    if (!std::exchange(w->erase_pending, false)) return false;
    return send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
}

void present_finished() {
    display::backend* b = display::current();
    for (window* top : top_level_windows()) {
        gdi::region& dirty = top->top_level->dirty;
        if (dirty.empty()) continue;
        if (!top->visible()) {
            dirty.clear();
            continue;
        }
        if (find_next(top) != nullptr) continue; // the pass is not finished yet
        if (b != nullptr && top->top_level->registered) b->present(backend_id(top), top->top_level->pixels, dirty);
        dirty.clear();
    }
}

} // namespace user

using namespace user;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd == nullptr) {
        for (window* top : top_level_windows()) invalidate(top, rect, erase != FALSE, child_reach::all, true);
        return TRUE;
    }
    window* w = find_window(hwnd);
    if (w == nullptr) return FALSE;
    invalidate(w, rect, erase != FALSE, child_reach::by_style, false);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    window* w = find_window(hwnd);
    if (w == nullptr) return FALSE;
    if (rect == nullptr) {
        w->update.clear();
        w->erase_pending = false;
    } else {
        w->update.subtract(*rect);
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    window* w = find_window(hwnd);
    if (w == nullptr) return FALSE;
    if (rect != nullptr) *rect = w->update.bounds();
    return w->update.empty() ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (ps == nullptr || find_window(hwnd) == nullptr) return nullptr;
    *ps = PAINTSTRUCT{};
    window* w = paint_non_client(hwnd);
    if (w == nullptr) return nullptr;
    const paint_area area = take_update(w);
    HDC dc = surface_dc(w, client_origin(w), area.on_surface);
    top_level_of(w)->top_level->dirty.add(area.on_surface);
    w->painting = true;
    ps->hdc = dc;
    ps->rcPaint = area.bounds;
    ps->fErase = erase_background(w, dc) ? TRUE : FALSE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps == nullptr) return FALSE;
    if (window* w = find_window(hwnd)) {
        w->painting = false;
        check_restored(w, ps->hdc);
    }
    gdi::delete_surface_dc(ps->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    if (hwnd == nullptr) {
        // The screen's context: a memory context of the display's format, for measuring.
        HDC dc = CreateCompatibleDC(nullptr);
        if (dc != nullptr) screen_dcs().insert(dc);
        return dc;
    }
    window* w = find_window(hwnd);
    if (w == nullptr) return nullptr;
    const gdi::region area = visible_region(w, true);
    top_level_of(w)->top_level->dirty.add(area);
    return surface_dc(w, client_origin(w), area);
}

HDC GetWindowDC(HWND hwnd) {
    window* w = find_window(hwnd);
    if (w == nullptr) return nullptr;
    const gdi::region area = visible_region(w, false);
    top_level_of(w)->top_level->dirty.add(area);
    const RECT r = window_rect_on_surface(w);
    return surface_dc(w, {r.left, r.top}, area);
}

int ReleaseDC(HWND, HDC hdc) {
    if (screen_dcs().erase(hdc) != 0) return DeleteDC(hdc);
    return gdi::delete_surface_dc(hdc) ? 1 : 0;
}

BOOL UpdateWindow(HWND hwnd) {
    window* w = find_window(hwnd);
    if (w == nullptr) return FALSE;
    paint_now(w, true);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
    std::vector<HWND> targets;
    if (hwnd == nullptr) {
        for (window* top : top_level_windows()) targets.push_back(top->handle);
    } else {
        if (find_window(hwnd) == nullptr) return FALSE;
        targets.push_back(hwnd);
    }
    const child_reach reach = (flags & RDW_ALLCHILDREN) != 0  ? child_reach::all
                              : (flags & RDW_NOCHILDREN) != 0 ? child_reach::none
                                                              : child_reach::by_style;
    for (HWND h : targets) {
        window* w = find_window(h);
        if (w == nullptr) continue;
        if ((flags & RDW_INVALIDATE) != 0)
            invalidate(w, rect, (flags & RDW_ERASE) != 0, reach, (flags & RDW_FRAME) != 0);
        if ((flags & RDW_VALIDATE) != 0) ValidateRect(h, rect);
        if ((flags & RDW_UPDATENOW) != 0 && window_tracker(h).survived(w)) paint_now(w, reach != child_reach::none);
    }
    return TRUE;
}
