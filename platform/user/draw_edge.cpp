// The platform's three-dimensional edges and the dotted focus rectangle.
#include "platform/user/internal.h"

namespace {

void line(HDC hdc, LONG left, LONG top, LONG right, LONG bottom, int colour_index) {
    const RECT r{left, top, right, bottom};
    FillRect(hdc, &r, GetSysColorBrush(colour_index));
}

// One ring of an edge: the top and left sides in one colour, the bottom and right in another.
// The bottom-right colour owns the corners it shares with the top-left one.
void ring(HDC hdc, const RECT& r, UINT flags, int top_left, int bottom_right) {
    if ((flags & BF_TOP) != 0) line(hdc, r.left, r.top, r.right - 1, r.top + 1, top_left);
    if ((flags & BF_LEFT) != 0) line(hdc, r.left, r.top, r.left + 1, r.bottom - 1, top_left);
    if ((flags & BF_BOTTOM) != 0) line(hdc, r.left, r.bottom - 1, r.right, r.bottom, bottom_right);
    if ((flags & BF_RIGHT) != 0) line(hdc, r.right - 1, r.top, r.right, r.bottom, bottom_right);
}

} // namespace

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    if (rect == nullptr) return FALSE;
    RECT r = *rect;
    if ((edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) != 0) {
        if ((edge & BDR_RAISEDOUTER) != 0) ring(hdc, r, flags, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        else ring(hdc, r, flags, COLOR_3DSHADOW, COLOR_3DHILIGHT);
        InflateRect(&r, -1, -1);
    }
    if ((edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) != 0) {
        if ((edge & BDR_RAISEDINNER) != 0) ring(hdc, r, flags, COLOR_3DHILIGHT, COLOR_3DSHADOW);
        else ring(hdc, r, flags, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
        InflateRect(&r, -1, -1);
    }
    if ((flags & BF_ADJUST) != 0) *rect = r;
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    if (rect == nullptr) return FALSE;
    const RECT& r = *rect;
    // Every other pixel of the outline is inverted, so drawing it twice takes it away again.
    const auto dot = [&](LONG x, LONG y) {
        if (((x - r.left) + (y - r.top)) % 2 != 0) return;
        const COLORREF c = GetPixel(hdc, x, y);
        if (c != CLR_INVALID) SetPixel(hdc, x, y, c ^ 0xFFFFFF);
    };
    for (LONG x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
    return TRUE;
}
