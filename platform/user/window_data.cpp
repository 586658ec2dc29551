// What a window holds besides its place: styles, procedure, id, user data, extra bytes and text.
#include "platform/user/internal.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace user;

// Named indices are handled first; any other index must be non-negative and a multiple of the
// pointer size, and then it reads a slot of the class's extra bytes. With an 8-byte LONG_PTR,
// index 16 reads slot 2, while index 12, a negative index or a slot past the end gives 0, as an
// unknown window does.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    window* w = find_window(hwnd);
    if (w == nullptr) return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent != nullptr ? w->parent->handle : nullptr);
    // The style goes through LONG, so a set high bit comes back sign-extended, as a negative
    // LONG_PTR.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->ex_style));
    case GWLP_USERDATA: return w->user_data;
    case GWLP_ID: return w->id;
    default: break;
    }
    if (index < 0 || index % static_cast<int>(sizeof(LONG_PTR)) != 0) return 0;
    const auto slot = static_cast<std::size_t>(index) / sizeof(LONG_PTR);
    return slot < w->extra.size() ? w->extra[slot] : 0;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    window* w = find_window(hwnd);
    if (w == nullptr) return 0;
    switch (index) {
    case GWLP_WNDPROC: {
        // A write of zero is ignored and returns 0, so the window keeps its current procedure.
        if (value == 0) return 0;
        return reinterpret_cast<LONG_PTR>(std::exchange(w->proc, reinterpret_cast<WNDPROC>(value)));
    }
    case GWL_STYLE: {
        // Visibility is changed through ShowWindow; a style write keeps it as it is.
        const DWORD old = w->style;
        // For example, if the old style has WS_VISIBLE and the new value lacks it, the result
        // still has WS_VISIBLE; the reverse holds too.
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (old & WS_VISIBLE);
        return static_cast<LONG>(old);
    }
    case GWL_EXSTYLE: return static_cast<LONG>(std::exchange(w->ex_style, static_cast<DWORD>(value)));
    case GWLP_USERDATA: return std::exchange(w->user_data, value);
    case GWLP_ID: return std::exchange(w->id, value);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(std::exchange(w->instance, reinterpret_cast<HINSTANCE>(value)));
    default: break;
    }
    // The same slot rule as in the getter applies; a write past the extra bytes stores nothing and
    // returns 0.
    if (index < 0 || index % static_cast<int>(sizeof(LONG_PTR)) != 0) return 0;
    const auto slot = static_cast<std::size_t>(index) / sizeof(LONG_PTR);
    return slot < w->extra.size() ? std::exchange(w->extra[slot], value) : 0;
}

// These wrappers only truncate the pointer-sized value to LONG, both on the way in and on the way
// out.
LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
LONG SetWindowLong(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value)); }

// The text comes from the window procedure's answer to WM_GETTEXT, with the buffer size passed as
// wparam, so a procedure may report something other than the stored text.
int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
    if (find_window(hwnd) == nullptr || buffer == nullptr || size <= 0) return 0;
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

// Unlike its neighbours, this does not look the window up first; the length is whatever
// WM_GETTEXTLENGTH returns.
int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// Success is the handler's nonzero reply to WM_SETTEXT.
BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (find_window(hwnd) == nullptr) return FALSE;
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}
