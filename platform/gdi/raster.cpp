// Raster operations: pattern fills, rectangles and blits, under the platform's integer rules
// (see SEMANTICS.md). Every write goes through a canvas, so all of them clip.
#include "platform/gdi/canvas.h"
#include "platform/gdi/rop3.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace gdi {

namespace {

// [min, max) of a start and a signed extent.
struct span {
    LONG lo;
    LONG hi;
};
span normalise(LONG start, LONG extent) {
    return extent >= 0 ? span{start, start + extent} : span{start + extent, start};
}

// The pattern colour of a brush, or nothing for a hollow brush.
std::optional<pixel> brush_pattern(HBRUSH brush) {
    const brush_object* b = find_brush(brush);
    if (b == nullptr || b->log.lbStyle != BS_SOLID) return std::nullopt;
    return to_pixel(b->log.lbColor);
}

// Applies a source-less ROP over a rectangle in surface coordinates.
void pattern_blt(const canvas& c, const RECT& r, std::uint8_t f, std::optional<pixel> pattern) {
    if (rop_uses_pattern(f) && !pattern) return;
    const pixel p = pattern.value_or(0);
    if (f == 0xF0) return c.fill(r, p);
    if (f == 0x00) return c.fill(r, 0);
    if (f == 0xFF) return c.fill(r, 0xFFFFFF);
    c.for_each_visible(r, [&](const RECT& piece) {
        for (LONG y = piece.top; y < piece.bottom; ++y) {
            pixel* row = c.target().row(y);
            for (LONG x = piece.left; x < piece.right; ++x) row[x] = apply_rop(f, p, 0, row[x]);
        }
    });
}

BOOL fill_with(HDC hdc, const RECT& logical, HBRUSH brush) {
    auto c = canvas::open(hdc);
    if (!c) return FALSE;
    if (find_brush(brush) == nullptr) return FALSE;
    pattern_blt(*c, c->to_surface(logical), rop_function(PATCOPY), brush_pattern(brush));
    return TRUE;
}

// For each destination index 0..dst-1, the source index it samples: the source pixel under the
// centre of the destination pixel, mirrored when asked.
std::vector<LONG> sample_table(LONG dst, LONG src, bool mirror) {
    std::vector<LONG> table(static_cast<std::size_t>(dst));
    for (LONG i = 0; i < dst; ++i) {
        const LONG k = mirror ? dst - 1 - i : i;
        table[i] = static_cast<LONG>((2 * static_cast<long long>(k) + 1) * src / (2 * static_cast<long long>(dst)));
    }
    return table;
}

// For each destination index, the [first, last) run of source indices it covers when shrinking.
std::vector<span> cover_table(LONG dst, LONG src, bool mirror) {
    std::vector<span> table(static_cast<std::size_t>(dst));
    for (LONG i = 0; i < dst; ++i) {
        const LONG k = mirror ? dst - 1 - i : i;
        table[i] = {static_cast<LONG>(static_cast<long long>(k) * src / dst),
                    static_cast<LONG>((static_cast<long long>(k) + 1) * src / dst)};
    }
    return table;
}

} // namespace

} // namespace gdi

using namespace gdi;

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    auto c = canvas::open(hdc);
    const std::uint8_t f = rop_function(rop);
    if (!c || rop_uses_source(f)) return FALSE;
    const span h = normalise(x, width), v = normalise(y, height);
    pattern_blt(*c, c->to_surface({h.lo, v.lo, h.hi, v.hi}), f, brush_pattern(c->dc().brush));
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (rect == nullptr) return 0;
    return fill_with(hdc, *rect, brush);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto c = canvas::open(hdc);
    if (!c) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const pen_object* pen = find_pen(c->dc().pen);
    const std::optional<pixel> fill = brush_pattern(c->dc().brush);
    if (pen == nullptr || pen->log.lopnStyle == PS_NULL) {
        // Without an outline the figure loses its right column and bottom row.
        if (fill) c->fill(c->to_surface({left, top, right - 1, bottom - 1}), *fill);
        return TRUE;
    }
    const LONG w = std::max<LONG>(pen->log.lopnWidth.x, 1);
    const pixel ink = to_pixel(pen->log.lopnColor);
    const RECT outer = c->to_surface({left, top, right, bottom});
    const RECT inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
    if (fill && !rect_empty(inner)) c->fill(inner, *fill);
    c->fill({outer.left, outer.top, outer.right, std::min(outer.top + w, outer.bottom)}, ink);
    c->fill({outer.left, std::max(outer.bottom - w, outer.top), outer.right, outer.bottom}, ink);
    c->fill({outer.left, outer.top, std::min(outer.left + w, outer.right), outer.bottom}, ink);
    c->fill({std::max(outer.right - w, outer.left), outer.top, outer.right, outer.bottom}, ink);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    const std::uint8_t f = rop_function(rop);
    if (!rop_uses_source(f)) return PatBlt(dest, x, y, width, height, rop);
    return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int swidth,
                int sheight, DWORD rop) {
    const std::uint8_t f = rop_function(rop);
    if (!rop_uses_source(f)) return PatBlt(dest, x, y, width, height, rop);
    auto d = canvas::open(dest);
    auto s = canvas::open(source);
    if (!d || !s) return FALSE;
    if (width == 0 || height == 0 || swidth == 0 || sheight == 0) return TRUE;

    const span dh = normalise(x, width), dv = normalise(y, height);
    const span sh = normalise(sx, swidth), sv = normalise(sy, sheight);
    const LONG dw = dh.hi - dh.lo, dhgt = dv.hi - dv.lo, sw = sh.hi - sh.lo, shgt = sv.hi - sv.lo;
    const bool mirror_x = (width < 0) != (swidth < 0), mirror_y = (height < 0) != (sheight < 0);
    const POINT so = s->offset();
    const LONG src_left = sh.lo + so.x, src_top = sv.lo + so.y;
    const RECT dest_rect = d->to_surface({dh.lo, dv.lo, dh.hi, dv.hi});
    const pixel pattern = brush_pattern(d->dc().brush).value_or(0);

    // Shrinking under the AND and OR modes keeps what the eliminated pixels contribute; copying
    // 1:1 and every other case sample one source pixel per destination pixel.
    const int mode = d->dc().stretch_mode;
    const bool combine_x = sw > dw && mode != COLORONCOLOR, combine_y = shgt > dhgt && mode != COLORONCOLOR;
    const auto col = sample_table(dw, sw, mirror_x);
    const auto row = sample_table(dhgt, shgt, mirror_y);
    const auto col_run = combine_x ? cover_table(dw, sw, mirror_x) : std::vector<span>{};
    const auto row_run = combine_y ? cover_table(dhgt, shgt, mirror_y) : std::vector<span>{};

    // The source is read from a copy when it is the destination surface itself, so that an
    // overlapping copy reads pixels as they were before the call.
    const surface* src_surface = &s->target();
    surface snapshot;
    if (src_surface == &d->target()) {
        snapshot = *src_surface;
        src_surface = &snapshot;
    }
    const RECT src_bounds = src_surface->bounds();
    const auto src_ok = [&](LONG sxp, LONG syp) {
        return sxp >= src_bounds.left && syp >= src_bounds.top && sxp < src_bounds.right && syp < src_bounds.bottom;
    };

    d->for_each_visible(dest_rect, [&](const RECT& piece) {
        for (LONG py = piece.top; py < piece.bottom; ++py) {
            const LONG j = py - dest_rect.top;
            pixel* out = d->target().row(py);
            for (LONG px = piece.left; px < piece.right; ++px) {
                const LONG i = px - dest_rect.left;
                pixel value;
                if (combine_x || combine_y) {
                    const span cx = combine_x ? col_run[i] : span{col[i], col[i] + 1};
                    const span cy = combine_y ? row_run[j] : span{row[j], row[j] + 1};
                    bool any = false;
                    value = mode == BLACKONWHITE ? 0xFFFFFF : 0;
                    for (LONG v = cy.lo; v < cy.hi; ++v)
                        for (LONG u = cx.lo; u < cx.hi; ++u) {
                            const LONG su = src_left + u, sv2 = src_top + v;
                            if (!src_ok(su, sv2)) continue;
                            const pixel p = src_surface->at(su, sv2);
                            value = mode == BLACKONWHITE ? (value & p) : (value | p);
                            any = true;
                        }
                    if (!any) continue;
                } else {
                    const LONG su = src_left + col[i], sv2 = src_top + row[j];
                    if (!src_ok(su, sv2)) continue;
                    value = src_surface->at(su, sv2);
                }
                out[px] = f == 0xCC ? value : apply_rop(f, pattern, value, out[px]);
            }
        }
    });
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto c = canvas::open(hdc);
    if (!c) return CLR_INVALID;
    const POINT o = c->offset();
    COLORREF result = CLR_INVALID;
    c->for_each_visible({x + o.x, y + o.y, x + o.x + 1, y + o.y + 1},
                        [&](const RECT& p) { result = to_colorref(c->target().at(p.left, p.top)); });
    return result;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto c = canvas::open(hdc);
    if (!c) return CLR_INVALID;
    const POINT o = c->offset();
    COLORREF result = CLR_INVALID;
    c->for_each_visible({x + o.x, y + o.y, x + o.x + 1, y + o.y + 1}, [&](const RECT& p) {
        c->target().row(p.top)[p.left] = to_pixel(color);
        result = color & 0xFFFFFF;
    });
    return result;
}

BOOL DrawIcon(HDC, int, int, HICON) {
    // There are no icon objects on this platform (the program carries none), so every icon
    // handle, the null one included, draws nothing.
    return FALSE;
}
