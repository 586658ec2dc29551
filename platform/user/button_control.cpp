// The platform's "Button" class, push buttons in the classic raised look: a black frame when it
// is the default button, sunken while pressed, a dotted focus rectangle while it has the focus,
// and the mnemonic underlined. A click is a press and a release inside the button, with the
// mouse captured in between; the space bar clicks too. BN_CLICKED goes to the parent.
#include "platform/gdi/saved_dc.h"
#include "platform/user/internal.h"

#include <string>

namespace user {

namespace {

constexpr int font_slot = 0;
constexpr int state_slot = sizeof(LONG_PTR);

constexpr LONG_PTR pushed = 0x1;
constexpr LONG_PTR focused = 0x2;
constexpr LONG_PTR tracking = 0x4;    // the mouse is captured by a press
constexpr LONG_PTR key_pressed = 0x8; // the space bar is down

LONG_PTR state(HWND hwnd) { return GetWindowLongPtr(hwnd, state_slot); }

void set_state(HWND hwnd, LONG_PTR bits, bool on) {
    const LONG_PTR old = state(hwnd);
    const LONG_PTR now = on ? (old | bits) : (old & ~bits);
    if (now == old) return;
    SetWindowLongPtr(hwnd, state_slot, now);
    // Only what shows needs a repaint. A press is painted at once, as it must be seen while it
    // lasts; the focus waits for its turn. Painted at once, it would also take what the button owes
    // of a pass its parent has begun (a window restored as the keyboard comes back) before the
    // earlier sibling beneath it paints, and that sibling would then paint over it.
    if (((old ^ now) & (pushed | focused)) != 0) InvalidateRect(hwnd, nullptr, TRUE);
    if (((old ^ now) & pushed) != 0) UpdateWindow(hwnd);
    if (((old ^ now) & pushed) != 0) NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void notify_click(window* w) {
    if (w->parent != nullptr)
        SendMessage(w->parent->handle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(w->handle));
}

bool is_default(const window* w) { return (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

void draw(window* w, HDC dc) {
    const gdi::saved_dc keep(dc);
    const LONG_PTR s = state(w->handle);
    RECT r{0, 0, w->client_width(), w->client_height()};
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    if (is_default(w)) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    const bool down = (s & pushed) != 0;
    if (down) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
        InflateRect(&r, -1, -1);
    } else {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    }

    RECT text_rect = r;
    if (down) OffsetRect(&text_rect, 1, 1);
    if (!w->text.empty()) {
        HFONT font = reinterpret_cast<HFONT>(GetWindowLongPtr(w->handle, font_slot));
        if (font != nullptr) SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor((w->style & WS_DISABLED) != 0 ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &text_rect,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if ((s & focused) != 0) {
        RECT focus = r;
        InflateRect(&focus, -2, -2);
        DrawFocusRect(dc, &focus);
    }
}

void paint(window* w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w->handle, &ps);
    draw(w, dc);
    EndPaint(w->handle, &ps);
}

bool inside_client(window* w, LPARAM lparam) {
    const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    return p.x >= 0 && p.y >= 0 && p.x < w->client_width() && p.y < w->client_height();
}

} // namespace

LRESULT button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    window* w = find_window(hwnd);
    if (w == nullptr) return 0;
    switch (message) {
    case WM_PAINT: paint(w); return 0;
    case WM_ERASEBKGND: return 1; // the paint fills everything
    case WM_GETDLGCODE: return DLGC_BUTTON | (is_default(w) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_SETFONT:
        SetWindowLongPtr(hwnd, font_slot, static_cast<LONG_PTR>(wparam));
        if (lparam != 0) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return GetWindowLongPtr(hwnd, font_slot);
    case WM_SETTEXT:
    case WM_ENABLE: {
        const LRESULT r = DefWindowProc(hwnd, message, wparam, lparam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_SETFOCUS: set_state(hwnd, focused, true); return 0;
    case WM_KILLFOCUS:
        set_state(hwnd, focused | key_pressed, false);
        if ((state(hwnd) & tracking) == 0) set_state(hwnd, pushed, false);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        SetCapture(hwnd);
        set_state(hwnd, tracking, true);
        set_state(hwnd, pushed, true);
        return 0;
    case WM_MOUSEMOVE:
        if ((state(hwnd) & tracking) != 0) set_state(hwnd, pushed, inside_client(w, lparam));
        return 0;
    case WM_LBUTTONUP: {
        if ((state(hwnd) & tracking) == 0) return 0;
        const bool click = inside_client(w, lparam);
        set_state(hwnd, tracking, false);
        ReleaseCapture();
        set_state(hwnd, pushed, false);
        if (click && window_tracker(hwnd).survived(w)) notify_click(w);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if ((state(hwnd) & tracking) != 0) {
            set_state(hwnd, tracking, false);
            set_state(hwnd, pushed, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wparam == VK_SPACE && (lparam & (1 << 30)) == 0) {
            set_state(hwnd, key_pressed, true);
            set_state(hwnd, pushed, true);
        }
        return 0;
    case WM_KEYUP:
        if (wparam == VK_SPACE && (state(hwnd) & key_pressed) != 0) {
            set_state(hwnd, key_pressed, false);
            set_state(hwnd, pushed, false);
            notify_click(w);
        }
        return 0;
    case WM_CHAR: return 0; // the space bar's character is not for the parent
    case BM_CLICK: notify_click(w); return 0;
    case BM_GETSTATE:
        return ((state(hwnd) & pushed) != 0 ? BST_PUSHED : 0) | ((state(hwnd) & focused) != 0 ? BST_FOCUS : 0);
    case BM_SETSTATE: set_state(hwnd, pushed, wparam != 0); return 0;
    case BM_SETSTYLE: {
        const DWORD old = w->style;
        w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wparam) & BS_TYPEMASK);
        if (lparam != 0) InvalidateRect(hwnd, nullptr, TRUE);
        if (w->style != old) NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
        return 0;
    }
    default: return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace user
