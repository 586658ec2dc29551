// The rectangle helpers. An empty rectangle is one with no area (right <= left or bottom <= top).
#include "platform/gdi/region.h"
#include "platform/gdi/wingdi.h"

#include <algorithm>

using gdi::rect_empty;

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    // A null rectangle is refused without writing anything.
    if (rect == nullptr) return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}

// Goes through SetRect so that a null pointer is handled in the same way.
BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dest, const RECT* source) {
    if (dest == nullptr || source == nullptr) return FALSE;
    *dest = *source;
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

// Negative amounts shrink the rectangle, and nothing clamps them. For example, {0,0,10,10} with dx
// -6 becomes {6,0,4,10}, which rect_empty treats as empty.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr) return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

// If the rectangles do not overlap, dest becomes {0,0,0,0}. For example, {0,0,5,5} and {5,0,10,5}
// touch only along an edge and give FALSE.
BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (dest == nullptr || a == nullptr || b == nullptr) return FALSE;
    *dest = gdi::rect_intersection(*a, *b);
    return rect_empty(*dest) ? FALSE : TRUE;
}

BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (dest == nullptr || a == nullptr || b == nullptr) return FALSE;
    // Empty inputs are ignored, so a zero-area rectangle far away does not stretch the union. For
    // example, {0,0,10,10} with {100,100,100,100} gives {0,0,10,10}.
    if (rect_empty(*a) && rect_empty(*b)) {
        *dest = {0, 0, 0, 0};
        return FALSE;
    }
    if (rect_empty(*a)) *dest = *b;
    else if (rect_empty(*b)) *dest = *a;
    else
        *dest = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom)};
    return TRUE;
}

// A null pointer counts as empty.
BOOL IsRectEmpty(const RECT* rect) { return rect == nullptr || rect_empty(*rect) ? TRUE : FALSE; }

// Right and bottom edges are exclusive, so {0,0,10,10} holds (9,9) but not (10,5).
BOOL PtInRect(const RECT* rect, POINT p) {
    return rect != nullptr && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

// Compares raw coordinates, so two different empty rectangles are unequal. Null gives FALSE.
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a != nullptr && b != nullptr && a->left == b->left && a->top == b->top && a->right == b->right &&
           a->bottom == b->bottom;
}
