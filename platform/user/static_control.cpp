// The platform's "Static" class: text, filled rectangles and frames, and owner-drawn statics.
// Without SS_NOTIFY a static is transparent to the mouse: clicks and cursor requests go to the
// window beneath it.
#include "platform/gdi/saved_dc.h"
#include "platform/user/internal.h"
#include "platform/user/static_text.h"

#include <string>

namespace user {

namespace {

// The font handle lives in the first slot of the window's extra bytes: WM_SETFONT writes it, and
// WM_GETFONT and painting read it.
constexpr int font_slot = 0;

HFONT font_of(HWND hwnd) { return reinterpret_cast<HFONT>(GetWindowLongPtr(hwnd, font_slot)); }

void paint_text(window* w, HDC dc, const RECT& client) {
    // The parent's WM_CTLCOLORSTATIC sets colours on this context; they stay within this paint.
    const gdi::saved_dc keep(dc);
    HWND parent = w->parent != nullptr ? w->parent->handle : nullptr;
    auto brush = reinterpret_cast<HBRUSH>(
        parent != nullptr
            ? SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w->handle))
            : 0);
    // A parent that does not answer, or its absence, leaves a null brush, so the default handler
    // supplies one.
    if (brush == nullptr)
        brush = reinterpret_cast<HBRUSH>(DefWindowProc(w->handle, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(w->handle)));
    FillRect(dc, &client, brush);
    const std::string text = w->text;
    // Empty text returns only after the fill, so the static still clears its background.
    if (text.empty()) return;
    HFONT font = font_of(w->handle);
    // Without a font of its own, the text is drawn in whatever font the context already holds.
    if (font != nullptr) SelectObject(dc, font);
    // A disabled static draws grey text even when the parent's WM_CTLCOLORSTATIC chose another
    // colour.
    if ((w->style & WS_DISABLED) != 0) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT r = client;
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, static_text_format(w->style));
}

void paint(window* w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w->handle, &ps);
    const RECT client{0, 0, w->client_width(), w->client_height()};
    // Any type not listed here, such as SS_LEFT, SS_CENTER or SS_RIGHT, falls to the default case
    // and draws text.
    switch (w->style & SS_TYPEMASK) {
    case SS_OWNERDRAW: {
        // The parent draws the whole client area with this paint's context; a static without a
        // parent shows nothing.
        DRAWITEMSTRUCT dis{ODT_STATIC, static_cast<UINT>(w->id), 0, ODA_DRAWENTIRE, 0, w->handle, dc, client, 0};
        if (w->parent != nullptr)
            SendMessage(w->parent->handle, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&dis));
        break;
    }
    case SS_BLACKRECT: FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillRect(dc, &client, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITERECT: FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_BLACKFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_ICON: break; // there are no icons on this platform
    default: paint_text(w, dc, client); break;
    }
    // EndPaint runs for every type, so the context from BeginPaint is always released.
    EndPaint(w->handle, &ps);
}

} // namespace

LRESULT static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    window* w = find_window(hwnd);
    if (w == nullptr) return 0;
    switch (message) {
    case WM_PAINT: paint(w); return 0;
    case WM_NCHITTEST:
        // HTTRANSPARENT passes clicks and cursor requests to the window beneath.
        return (w->style & SS_NOTIFY) != 0 ? DefWindowProc(hwnd, message, wparam, lparam) : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if ((w->style & SS_NOTIFY) != 0 && w->parent != nullptr)
            SendMessage(w->parent->handle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), STN_CLICKED),
                        reinterpret_cast<LPARAM>(hwnd));
        return 0;
    case WM_SETFONT:
        SetWindowLongPtr(hwnd, font_slot, static_cast<LONG_PTR>(wparam));
        // A nonzero lparam asks for a redraw with the new font; otherwise the change shows at the
        // next paint.
        if (lparam != 0) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return GetWindowLongPtr(hwnd, font_slot);
    case WM_SETTEXT: {
        // DefWindowProc stores the text before the invalidation, so the next paint draws the new
        // text.
        const LRESULT r = DefWindowProc(hwnd, message, wparam, lparam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

UINT static_text_format(DWORD style) {
    UINT format = (style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    case SS_SIMPLE: format |= DT_LEFT | DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    // For example, SS_RIGHT | SS_NOPREFIX gives DT_NOPREFIX | DT_RIGHT | DT_WORDBREAK. Adding
    // SS_CENTERIMAGE drops DT_WORDBREAK and adds DT_VCENTER | DT_SINGLELINE, because DrawText
    // centres vertically only on a single line.
    if ((style & SS_CENTERIMAGE) != 0) format = (format & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
    return format;
}

} // namespace user
