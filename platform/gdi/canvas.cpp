/*
 * Opens a canvas on a device context's target surface, recording its viewport plus device origin
 * as the offset, and paints on it solid fills and colour blended through a coverage mask, row by
 * row within each piece for_each_visible yields.
 */
#include "platform/gdi/canvas.h"

#include <algorithm>

namespace gdi {

std::optional<canvas> canvas::open(HDC hdc) {
    dc_object* dc = find_dc(hdc);
    if (dc == nullptr) return std::nullopt;
    surface* s = dc->target();
    if (s == nullptr) return std::nullopt;
    canvas c(*dc, *s);
    // Summed in 64 bits, so two large origins cannot overflow before clamping.
    c.offset_ = {clamp_coordinate(std::int64_t{dc->attributes.viewport_org.x} + dc->origin.x),
                 clamp_coordinate(std::int64_t{dc->attributes.viewport_org.y} + dc->origin.y)};
    return c;
}

void canvas::fill(const RECT& r, pixel color) const {
    for_each_visible(r, [&](const RECT& piece) {
        for (LONG y = piece.top; y < piece.bottom; ++y) {
            pixel* row = target_->row(y);
            std::fill(row + piece.left, row + piece.right, color);
        }
    });
}

void canvas::blend(int x, int y, const std::uint8_t* coverage, int width, int height, int stride, pixel color,
                   const RECT& limit) const {
    const RECT mask_rect = rect_intersection({x, y, x + width, y + height}, limit);
    for_each_visible(mask_rect, [&](const RECT& piece) {
        for (LONG py = piece.top; py < piece.bottom; ++py) {
            pixel* row = target_->row(py);
            // Biased so cov[px] is the mask byte for column px; with x = 5, cov[5] is the row's
            // first byte.
            const std::uint8_t* cov = coverage + static_cast<std::ptrdiff_t>(py - y) * stride - x;
            for (LONG px = piece.left; px < piece.right; ++px) row[px] = blend_pixel(row[px], color, cov[px]);
        }
    });
}

} // namespace gdi
