// A set of pixels as disjoint rectangles: clip areas of device contexts and, above the drawing
// services, the update regions of windows.
#pragma once

#include "platform/gdi/win_types.h"

#include <vector>

namespace gdi {

constexpr bool rect_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
constexpr RECT rect_intersection(const RECT& a, const RECT& b) {
    RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
           a.bottom < b.bottom ? a.bottom : b.bottom};
    return rect_empty(r) ? RECT{0, 0, 0, 0} : r;
}

class region {
public:
    region() = default;
    explicit region(const RECT& r) { add(r); }

    bool empty() const { return rects_.empty(); }
    // The rectangles, disjoint and non-empty, in no particular order.
    const std::vector<RECT>& rects() const { return rects_; }
    RECT bounds() const;
    long long area() const;

    void add(const RECT& r);
    void add(const region& other);
    void subtract(const RECT& r);
    void subtract(const region& other);
    void intersect(const RECT& r);
    void intersect(const region& other);
    void offset(int dx, int dy);
    void clear() { rects_.clear(); }

    bool contains(POINT p) const;
    bool intersects(const RECT& r) const;

private:
    std::vector<RECT> rects_;
};

} // namespace gdi
