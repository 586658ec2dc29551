// A device context opened for drawing: its target surface, the offset from logical to surface
// coordinates, and the visible part of the surface. All pixel writes of the drawing services go
// through here, so none of them can land outside the surface or the context's clip.
#pragma once

#include "platform/gdi/object_handles.h"

#include <optional>

namespace gdi {

// Coordinates far beyond any surface are pulled in to this bound, so that sums, extents and the
// products of scaling arithmetic never overflow, whatever a caller passes.
inline constexpr std::int64_t coordinate_limit = std::int64_t{1} << 29;
constexpr LONG clamp_coordinate(std::int64_t v) {
    return static_cast<LONG>(v < -coordinate_limit ? -coordinate_limit : v > coordinate_limit ? coordinate_limit : v);
}

class canvas {
public:
    // Nothing for an invalid context or one with nothing to draw on.
    static std::optional<canvas> open(HDC hdc);

    dc_object& dc() const { return *dc_; }
    surface& target() const { return *target_; }
    // Add to logical coordinates to get surface coordinates.
    POINT offset() const { return offset_; }
    RECT to_surface(const RECT& logical) const {
        return {clamp_coordinate(std::int64_t{logical.left} + offset_.x),
                clamp_coordinate(std::int64_t{logical.top} + offset_.y),
                clamp_coordinate(std::int64_t{logical.right} + offset_.x),
                clamp_coordinate(std::int64_t{logical.bottom} + offset_.y)};
    }

    // The part of the surface that may be drawn on, as one bounding rectangle.
    RECT visible_bounds() const {
        return dc_->clip ? rect_intersection(target_->bounds(), dc_->clip->bounds()) : target_->bounds();
    }

    // Calls fn(piece) for each non-empty part of `r` (surface coordinates) that may be drawn on.
    template <class F> void for_each_visible(const RECT& r, F&& fn) const {
        const RECT on_surface = rect_intersection(r, target_->bounds());
        if (rect_empty(on_surface)) return;
        if (!dc_->clip) {
            fn(on_surface);
            return;
        }
        for (const RECT& c : dc_->clip->rects()) {
            const RECT piece = rect_intersection(on_surface, c);
            if (!rect_empty(piece)) fn(piece);
        }
    }

    void fill(const RECT& r, pixel color) const;
    // Blends `color` over the surface through an 8-bit coverage mask whose top-left pixel lands
    // at (x, y) in surface coordinates; nothing is drawn outside `limit` (surface coordinates).
    void blend(int x, int y, const std::uint8_t* coverage, int width, int height, int stride, pixel color,
               const RECT& limit) const;

private:
    canvas(dc_object& dc, surface& target) : dc_(&dc), target_(&target) {}
    dc_object* dc_;
    surface* target_;
    POINT offset_{0, 0};
};

// Blends one channel-packed pixel towards `color` by coverage a (0..255).
inline pixel blend_pixel(pixel dst, pixel color, unsigned a) {
    if (a == 0) return dst;
    if (a == 255) return color;
    const unsigned inv = 255 - a;
    auto channel = [&](int shift) {
        const unsigned v = ((color >> shift) & 0xFF) * a + ((dst >> shift) & 0xFF) * inv + 128;
        return ((v + (v >> 8)) >> 8) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

} // namespace gdi
