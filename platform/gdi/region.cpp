/*
 * Keeps a region as a list of disjoint, non-empty rectangles, so that area can sum their areas and
 * contains can stop at the first hit. add cuts each new rectangle against every one already held
 * and appends only what is left. subtract replaces each held rectangle by its parts outside the
 * cut. intersect clips the held rectangles, either to one rectangle or pairwise to another
 * region's rectangles. Adjacent pieces are never merged, so the number of rectangles can grow with
 * each operation.
 */
#include "platform/gdi/region.h"

#include <algorithm>

namespace gdi {

namespace {

// Appends the parts of `r` that lie outside `cut` (at most four rectangles).
void append_difference(const RECT& r, const RECT& cut, std::vector<RECT>& out) {
    // rect_intersection gives {0,0,0,0} when the two do not overlap, so r is kept whole.
    const RECT overlap = rect_intersection(r, cut);
    if (rect_empty(overlap)) {
        out.push_back(r);
        return;
    }
    // The top and bottom bands span r's full width, while the side pieces span only the overlap's
    // rows, so no two pieces overlap. Example: r {0,0,10,10} and cut {3,3,6,6} give {0,0,10,3},
    // {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
    if (r.top < overlap.top) out.push_back({r.left, r.top, r.right, overlap.top});
    if (overlap.bottom < r.bottom) out.push_back({r.left, overlap.bottom, r.right, r.bottom});
    if (r.left < overlap.left) out.push_back({r.left, overlap.top, overlap.left, overlap.bottom});
    if (overlap.right < r.right) out.push_back({overlap.right, overlap.top, r.right, overlap.bottom});
}

} // namespace

RECT region::bounds() const {
    // An empty region has the all-zero rectangle as its bounds.
    if (rects_.empty()) return {0, 0, 0, 0};
    // Starting from a real rectangle rather than zeros keeps a region far from the origin from
    // being stretched to (0, 0).
    RECT b = rects_.front();
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

long long region::area() const {
    long long total = 0;
    // The cast comes before the multiply, so 65536 by 65536 does not overflow int.
    for (const RECT& r : rects_) total += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    return total;
}

void region::add(const RECT& r) {
    if (rect_empty(r)) return;
    // Keep the rectangles disjoint: add only the parts of r not yet covered.
    std::vector<RECT> pieces{r};
    for (const RECT& have : rects_) {
        std::vector<RECT> rest;
        for (const RECT& p : pieces) append_difference(p, have, rest);
        pieces.swap(rest);
        // r is already fully covered, so the region stays unchanged.
        if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void region::add(const region& other) {
    for (const RECT& r : other.rects_) add(r);
}

void region::subtract(const RECT& r) {
    if (rect_empty(r)) return;
    std::vector<RECT> rest;
    // Each held rectangle yields at most four pieces, so the reserve is only a first guess.
    rest.reserve(rects_.size() + 4);
    for (const RECT& have : rects_) append_difference(have, r, rest);
    rects_.swap(rest);
}

void region::subtract(const region& other) {
    for (const RECT& r : other.rects_) subtract(r);
}

// An empty r clips every rectangle away and leaves the region empty.
void region::intersect(const RECT& r) {
    std::vector<RECT> kept;
    for (const RECT& have : rects_) {
        const RECT i = rect_intersection(have, r);
        if (!rect_empty(i)) kept.push_back(i);
    }
    rects_.swap(kept);
}

void region::intersect(const region& other) {
    std::vector<RECT> kept;
    for (const RECT& a : rects_)
        for (const RECT& b : other.rects_) {
            const RECT i = rect_intersection(a, b);
            if (!rect_empty(i)) kept.push_back(i);
        }
    rects_.swap(kept);
}

void region::offset(int dx, int dy) {
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

// Right and bottom edges are exclusive, as in PtInRect.
bool region::contains(POINT p) const {
    return std::any_of(rects_.begin(), rects_.end(),
                       [&](const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; });
}

bool region::intersects(const RECT& r) const {
    return std::any_of(rects_.begin(), rects_.end(),
                       [&](const RECT& have) { return !rect_empty(rect_intersection(have, r)); });
}

} // namespace gdi
