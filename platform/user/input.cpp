// Input: turning the backend's raw events into window messages. Keys go to the focus window,
// mouse events to the capture window or to the window under the pointer as hit testing finds it
// (a window answering HTTRANSPARENT passes the mouse to what lies beneath), with WM_SETCURSOR
// first; close requests become SC_CLOSE. Also focus, capture, cursors and the key state.
#include "platform/gdi/display_metrics.h"
#include "platform/user/internal.h"
#include "platform/user/key_listener.h"
#include "platform/user/state.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace user {

namespace {

input_state& input() { return the_state().input; }

// There are only the platform's standard cursors: one permanent object for each shape, made
// the first time a program loads one and gone with the window manager's state.
struct cursor_object final : handles::object {
    explicit cursor_object(display::cursor_shape s) : handles::object(handles::kind::cursor), shape(s) {
        permanent = true;
    }
    display::cursor_shape shape;
};

HCURSOR standard_cursor(display::cursor_shape s) {
    HCURSOR& cursor = input().standard_cursors[static_cast<std::size_t>(s)];
    if (cursor == nullptr) cursor = static_cast<HCURSOR>(handles::insert(std::make_unique<cursor_object>(s)));
    return cursor;
}

std::optional<display::cursor_shape> cursor_shape_of(HCURSOR c) {
    const auto* cursor = handles::find_as<cursor_object>(c, handles::kind::cursor);
    if (cursor == nullptr) return std::nullopt;
    return cursor->shape;
}

WPARAM mouse_key_flags() {
    const auto& k = input().keys;
    return (k[0x01] ? MK_LBUTTON : 0) | (k[0x02] ? MK_RBUTTON : 0) | (k[VK_SHIFT] ? MK_SHIFT : 0) |
           (k[VK_CONTROL] ? MK_CONTROL : 0);
}

void set_modifiers(display::modifier m) {
    auto& k = input().keys;
    k[VK_SHIFT] = has(m, display::modifier::shift);
    k[VK_CONTROL] = has(m, display::modifier::control);
    k[VK_MENU] = has(m, display::modifier::alt);
}

window* top_for(display::window_id id) {
    window* w = find_window(reinterpret_cast<HWND>(id));
    return w != nullptr && w->top_level ? w : nullptr;
}

void key_event(const display::event& e, bool down) {
    window* top = top_for(e.window);
    if (top == nullptr) return;
    // The listener may answer calls from its readers while it decides, and they may change the
    // windows: the window is looked for again after it.
    if (const user::key_listener listener = input().key_listener; listener && listener(e)) return;
    if ((top = top_for(e.window)) == nullptr) return;
    set_modifiers(e.modifiers);
    if (e.virtual_key < 256) input().keys[e.virtual_key] = down;
    window* target = find_window(input().focus);
    if (target == nullptr || top_level_of(target) != top) target = top;
    const bool alt = has(e.modifiers, display::modifier::alt);
    const bool sys = alt || e.virtual_key == VK_F10;
    const UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // As the platform lays it out: the repeat count (1: each repeat is a message of its own),
    // bits 16-23 the scan code, bit 24 an extended key, bit 29 Alt held, bit 30 the key was
    // already down, bit 31 a release. What the key types goes beside the message, for
    // TranslateMessage.
    const auto lparam =
        static_cast<LPARAM>(1u | (e.scan_code & 0xFFu) << 16 | (e.extended ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u) |
                            (e.repeat || !down ? 1u << 30 : 0u) | (down ? 0u : 1u << 31));
    post_input(MSG{target->handle, message, e.virtual_key, lparam, GetTickCount(), input().pointer},
               down ? e.character : 0);
}

void mouse_event(const display::event& e, UINT message) {
    window* top = top_for(e.window);
    if (top == nullptr) return;
    input_state& in = input();
    in.pointer = surface_to_screen(top, {e.x, e.y});
    in.pointer_top = top->handle;
    if (message == WM_LBUTTONDOWN) in.keys[0x01] = true;
    if (message == WM_LBUTTONUP) in.keys[0x01] = false;
    if (message == WM_RBUTTONDOWN) in.keys[0x02] = true;
    if (message == WM_RBUTTONUP) in.keys[0x02] = false;
    set_modifiers(e.modifiers);

    window* target = find_window(in.capture);
    if (target == nullptr) {
        LRESULT hit = HTNOWHERE;
        target = window_at(top, {e.x, e.y}, &hit);
        if (target == nullptr) return;
        const window_tracker tracked(target);
        if (send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(tracked.handle()),
                 MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message))) == FALSE)
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
        if (!tracked.survived(target)) return;
        if (hit != HTCLIENT) return; // the non-client mouse messages have no users here
    }
    POINT p = in.pointer;
    ScreenToClient(target->handle, &p);
    post_input(MSG{target->handle, message, mouse_key_flags(),
                   MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y))),
                   GetTickCount(), in.pointer});
}

} // namespace

window* window_at(window* w, POINT s, LRESULT* hit) {
    if (!w->visible()) return nullptr;
    const RECT client = client_rect_on_surface(w);
    const bool in_client = s.x >= client.left && s.x < client.right && s.y >= client.top && s.y < client.bottom;
    if (in_client && !(w->top_level && w->top_level->iconic)) {
        for (window* c : w->children) {
            const RECT r = window_rect_on_surface(c);
            if (!c->visible() || (c->style & WS_DISABLED) != 0) continue;
            if (s.x < r.left || s.x >= r.right || s.y < r.top || s.y >= r.bottom) continue;
            if (window* found = window_at(c, s, hit)) return found;
        }
    }
    const POINT screen = surface_to_screen(top_level_of(w), s);
    const LRESULT h = send(
        w, WM_NCHITTEST, 0,
        MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(screen.x)), static_cast<WORD>(static_cast<SHORT>(screen.y))));
    if (h == HTTRANSPARENT) return nullptr;
    if (hit != nullptr) *hit = h;
    return w;
}

void release_input_state(window* w) {
    input_state& in = input();
    auto inside = [&](HWND h) { return h != nullptr && (h == w->handle || IsChild(w->handle, h)); };
    if (inside(in.capture)) ReleaseCapture();
    if (inside(in.focus)) {
        const HWND old = in.focus;
        in.focus = nullptr;
        if (window* f = find_window(old)) send(f, WM_KILLFOCUS, 0, 0);
    }
    if (inside(in.active)) in.active = nullptr;
    if (w->top_level && w->top_level->focus != nullptr && inside(w->top_level->focus)) w->top_level->focus = nullptr;
}

namespace {

void close_requested(const display::event& e) {
    if (window* top = top_for(e.window)) post_input(MSG{top->handle, WM_SYSCOMMAND, SC_CLOSE, 0, GetTickCount(), {}});
}

void minimized(const display::event& e) {
    window* top = top_for(e.window);
    if (top == nullptr) return;
    top->top_level->iconic = true;
    top->style |= WS_MINIMIZE;
    send(top, WM_SIZE, 1 /* SIZE_MINIMIZED */, 0);
}

void restored(const display::event& e) {
    window* top = top_for(e.window);
    if (top == nullptr || !top->top_level->iconic) return;
    top->top_level->iconic = false;
    top->style &= ~WS_MINIMIZE;
    send(top, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(top->client_width()), static_cast<WORD>(top->client_height())));
    if ((top = top_for(e.window)) != nullptr) invalidate(top, nullptr, true, child_reach::all, true);
}

void focus_in(const display::event& e) {
    window* top = top_for(e.window);
    if (top == nullptr) return;
    input().active = top->handle;
    const HWND restore = top->top_level->focus;
    NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, top->handle, OBJID_WINDOW, CHILDID_SELF);
    if ((top = top_for(e.window)) == nullptr) return;
    send(top, WM_ACTIVATE, 1 /* WA_ACTIVE */, 0);
    if (IsWindow(restore) && GetFocus() == nullptr) SetFocus(restore);
}

void focus_out(const display::event& e) {
    window* top = top_for(e.window);
    if (top == nullptr) return;
    const HWND f = input().focus;
    if (f != nullptr && (f == top->handle || IsChild(top->handle, f))) {
        top->top_level->focus = f;
        SetFocus(nullptr);
    }
    if ((top = top_for(e.window)) != nullptr) send(top, WM_ACTIVATE, 0 /* WA_INACTIVE */, 0);
    // The desktop gave the keyboard to another program: none of ours is active now.
    if (input().active == reinterpret_cast<HWND>(e.window)) {
        input().active = nullptr;
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, nullptr, OBJID_WINDOW, CHILDID_SELF);
    }
}

void destroyed_from_outside(const display::event& e) {
    window* top = top_for(e.window);
    if (top == nullptr) return;
    top->top_level->registered = false;
    destroy_window(top);
    // The destruction came from outside any message: a loop waiting for the window to go (a
    // modal loop) is woken to see that it has.
    post(MSG{nullptr, WM_NULL, 0, 0, GetTickCount(), {}});
}

void placed(const display::event& e) {
    window* top = top_for(e.window);
    if (top != nullptr && !top->top_level->iconic)
        place_from_display(top, RECT{e.x, e.y, e.x + e.width, e.y + e.height});
}

// Every window, its children after it, in the order they were made.
void descendants_of(HWND parent, std::vector<HWND>& out) {
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        out.push_back(child);
        descendants_of(child, out);
    }
}

// The program has one DPI: every top-level window is told, with the rectangle its frame would have
// at the new DPI, as a window that follows the monitor's DPI is told when it moves to another
// monitor; its children are told after it has handled that. Each window is then drawn again.
void dpi_changed(const display::event& e) {
    const int before = gdi::display_dpi();
    if (e.dpi <= 0 || e.dpi == before) return;
    gdi::set_display_dpi(e.dpi);
    std::vector<HWND> tops;
    for (window* w : top_level_windows()) tops.push_back(w->handle);
    for (HWND h : tops) {
        if (!IsWindow(h)) continue;
        RECT frame{};
        GetWindowRect(h, &frame);
        RECT suggested{frame.left, frame.top, frame.left + MulDiv(frame.right - frame.left, e.dpi, before),
                       frame.top + MulDiv(frame.bottom - frame.top, e.dpi, before)};
        const auto dpi = static_cast<WORD>(e.dpi);
        SendMessage(h, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        std::vector<HWND> children;
        if (IsWindow(h)) descendants_of(h, children);
        for (HWND child : children)
            if (IsWindow(child)) SendMessage(child, WM_DPICHANGED_AFTERPARENT, 0, 0);
        if (window* w = find_window(h)) invalidate(w, nullptr, true, child_reach::all, true);
    }
}

// Nothing can be shown or typed any more, and a loop would wait for input that never comes: every
// message loop is told to end, as a quit does, and the program's entry, which sees that the
// display was lost, says so and decides how the program ends.
void display_lost(const display::event&) { PostQuitMessage(EXIT_FAILURE); }

} // namespace

void dispatch_backend_event(const display::event& e) {
    using type = display::event::type;
    switch (e.kind) {
    case type::key_down: return key_event(e, true);
    case type::key_up: return key_event(e, false);
    case type::mouse_move: return mouse_event(e, WM_MOUSEMOVE);
    case type::button_down: return mouse_event(e, e.button == 3 ? WM_RBUTTONDOWN : WM_LBUTTONDOWN);
    case type::button_up: return mouse_event(e, e.button == 3 ? WM_RBUTTONUP : WM_LBUTTONUP);
    case type::close_request: return close_requested(e);
    case type::minimized: return minimized(e);
    case type::restored: return restored(e);
    case type::focus_in: return focus_in(e);
    case type::focus_out: return focus_out(e);
    case type::destroyed: return destroyed_from_outside(e);
    case type::placed: return placed(e);
    case type::dpi_changed: return dpi_changed(e);
    case type::connection_lost: return display_lost(e);
    }
}

void set_key_listener(key_listener listener) { input().key_listener = std::move(listener); }

} // namespace user

using namespace user;

HWND SetFocus(HWND hwnd) {
    input_state& in = input();
    window* w = nullptr;
    if (hwnd != nullptr && (w = find_window(hwnd)) == nullptr) return nullptr;
    const HWND old = in.focus;
    if (old == hwnd) return old;
    in.focus = hwnd;
    if (window* o = find_window(old)) send(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (in.focus != hwnd) return old; // the old window moved the focus elsewhere meanwhile
    const window_tracker tracked(hwnd);
    if (tracked.survived(w)) {
        if (window* top = top_level_of(w)) {
            in.active = top->handle;
            top->top_level->focus = hwnd;
        }
        NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, CHILDID_SELF);
        if (in.focus != hwnd || !tracked.survived(w)) return old;
        send(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() { return find_window(input().focus) != nullptr ? input().focus : nullptr; }

HWND GetActiveWindow() { return find_window(input().active) != nullptr ? input().active : nullptr; }

HWND SetActiveWindow(HWND hwnd) {
    window* w = find_window(hwnd);
    if (w == nullptr || !w->top_level) return nullptr;
    const HWND old = GetActiveWindow();
    input().active = hwnd;
    if (display::backend* b = backend_of(w); b != nullptr && w->visible()) b->activate(backend_id(w));
    return old;
}

BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) != nullptr || GetActiveWindow() == hwnd; }
HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND hwnd) {
    if (find_window(hwnd) == nullptr) return nullptr;
    const HWND old = GetCapture();
    if (old != nullptr && old != hwnd) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    input().capture = hwnd;
    return old;
}

HWND GetCapture() { return find_window(input().capture) != nullptr ? input().capture : nullptr; }

BOOL ReleaseCapture() {
    const HWND old = GetCapture();
    input().capture = nullptr;
    if (old != nullptr) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
    if (name == IDC_ARROW) return standard_cursor(display::cursor_shape::arrow);
    if (name == IDC_HAND) return standard_cursor(display::cursor_shape::hand);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    input_state& in = input();
    const HCURSOR old = in.cursor;
    in.cursor = cursor;
    const auto shape = cursor_shape_of(cursor);
    window* top = find_window(in.pointer_top);
    if (shape && top != nullptr)
        if (display::backend* b = backend_of(top)) b->set_cursor(backend_id(top), *shape);
    return old;
}

HCURSOR GetCursor() { return input().cursor; }

BOOL GetCursorPos(LPPOINT point) {
    if (point == nullptr) return FALSE;
    *point = input().pointer;
    return TRUE;
}

short GetKeyState(int virtual_key) {
    if (virtual_key < 0 || virtual_key > 255) return 0;
    return input().keys[static_cast<std::size_t>(virtual_key)] ? static_cast<short>(0x8000) : 0;
}
