// Default processing: what a window does with a message its own procedure leaves alone.
#include "platform/gdi/code_page.h"
#include "platform/user/internal.h"

#include <algorithm>
#include <cstring>

namespace user {

namespace {

// Frame widths come from non_client_insets, so a zero left inset is taken to mean no frame at all.
// Each edge drawn with BF_ADJUST shrinks r, so a client edge sits inside the border and a static
// edge inside both.
void paint_frame(window* w) {
    const RECT in = non_client_insets(w->style, w->ex_style, w->parent != nullptr);
    if (in.left == 0) return;
    HDC dc = GetWindowDC(w->handle);
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    if ((w->style & WS_BORDER) != 0) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if ((w->ex_style & WS_EX_CLIENTEDGE) != 0) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if ((w->ex_style & WS_EX_STATICEDGE) != 0) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    ReleaseDC(w->handle, dc);
}

// Returns 0 when the class has no background brush, telling the caller nothing was erased.
LRESULT erase_with_class_brush(window* w, HDC dc) {
    HBRUSH brush = w->cls->background;
    if (brush == nullptr) return 0;
    RECT r{0, 0, w->client_width(), w->client_height()};
    FillRect(dc, &r, brush);
    return 1;
}

// lparam holds screen coordinates. A point in the window rectangle but outside the client area
// counts as border. Caption and sizing areas are never reported.
LRESULT hit_test(window* w, LPARAM lparam) {
    POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    RECT wr{};
    GetWindowRect(w->handle, &wr);
    if (!PtInRect(&wr, p)) return HTNOWHERE;
    ScreenToClient(w->handle, &p);
    const RECT client{0, 0, w->client_width(), w->client_height()};
    return PtInRect(&client, p) ? HTCLIENT : HTBORDER;
}

} // namespace

} // namespace user

using namespace user;

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    window* w = find_window(hwnd);
    if (w == nullptr) return 0;
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_NCPAINT: paint_frame(w); return 0;
    case WM_NCHITTEST: return hit_test(w, lparam);
    // Only begins and ends the paint, drawing nothing, so a window that paints nothing is not left
    // waiting for a paint.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: return erase_with_class_brush(w, reinterpret_cast<HDC>(wparam));
    case WM_SETTEXT: {
        // A null text clears the title. A registered top-level window also passes it to the
        // display backend, converted from the code page to UTF-8.
        w->text = lparam != 0 ? reinterpret_cast<LPCSTR>(lparam) : "";
        if (w->top_level && w->top_level->registered)
            if (display::backend* b = display::current()) b->set_title(backend_id(w), gdi::cp1252_to_utf8(w->text));
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_WINDOW, CHILDID_SELF);
        return TRUE;
    }
    case WM_GETTEXT: {
        // wparam is the buffer size including the terminator. With text "Hello" and wparam 4, this
        // copies "Hel" plus the terminator and returns 3. With wparam 0, nothing is written.
        if (wparam == 0 || lparam == 0) return 0;
        const auto n = std::min<std::size_t>(w->text.size(), wparam - 1);
        std::memcpy(reinterpret_cast<char*>(lparam), w->text.data(), n);
        reinterpret_cast<char*>(lparam)[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETCURSOR: {
        // A parent may decide the cursor for its children first.
        if (w->parent != nullptr && (w->style & WS_CHILD) != 0 && send(w->parent, WM_SETCURSOR, wparam, lparam))
            return TRUE;
        // The low word of lparam is the hit-test code. Only the client area takes the class
        // cursor, and FALSE leaves the cursor to the caller.
        if (LOWORD(static_cast<std::uintptr_t>(lparam)) == HTCLIENT && w->cls->cursor != nullptr) {
            SetCursor(w->cls->cursor);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off before matching.
        switch (wparam & 0xFFF0) {
        // Closing goes through WM_CLOSE, so a window procedure can refuse it. Otherwise the
        // default destroys the window.
        case SC_CLOSE: return SendMessage(hwnd, WM_CLOSE, 0, 0);
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        default: return 0;
        }
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window, whatever has the focus.
        if (wparam == VK_F4 && (lparam & (1 << 29)) != 0) {
            window* top = top_level_of(w);
            // Posted, not sent, so the close runs after the current key message has been handled.
            PostMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_WINDOWPOSCHANGED: {
        // The WM_MOVE handler may destroy the window, and then w must not be used for WM_SIZE.
        const window_tracker tracked(w);
        // Positions are cut to 16 bits. A left edge of -10 travels as 0xFFF6, and GET_X_LPARAM
        // reads it back as -10.
        send(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->rect.left), static_cast<WORD>(w->rect.top)));
        if (tracked.survived(w))
            send(w, WM_SIZE, 0,
                 MAKELPARAM(static_cast<WORD>(w->client_width()), static_cast<WORD>(w->client_height())));
        return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_3DFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    }
    case WM_MOUSEACTIVATE: return 1; // MA_ACTIVATE
    default: return 0;
    }
}
