// Raster operations: pattern fills, rectangles and blits, under the platform's integer rules
// (see SEMANTICS.md). Every write goes through a canvas, so all of them clip.
#include "platform/gdi/canvas.h"
#include "platform/gdi/rop3.h"
#include "platform/gdi/surface_dc.h"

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
    const LONG a = clamp_coordinate(start), b = clamp_coordinate(std::int64_t{start} + extent);
    return a <= b ? span{a, b} : span{b, a};
}

// The pixels a signed extent covers, in a blit, a stretch or a fill: a negative one runs back from
// the start pixel itself, [start + extent + 1, start + 1).
span extent_span(LONG start, LONG extent) {
    return extent < 0 ? normalise(clamp_coordinate(std::int64_t{start} + 1), extent) : normalise(start, extent);
}

// The same for a start and an end: [from, to), or back from `from` itself when `to` is before it.
span corner_span(LONG from, LONG to) {
    if (to >= from) return {clamp_coordinate(from), clamp_coordinate(to)};
    return {clamp_coordinate(std::int64_t{to} + 1), clamp_coordinate(std::int64_t{from} + 1)};
}

// The pattern colour of a brush, or nothing for a hollow brush.
std::optional<pixel> brush_pattern(HBRUSH brush) {
    const brush_object* b = find_brush(resolve_brush(brush));
    if (b == nullptr || b->log.lbStyle != BS_SOLID) return std::nullopt;
    return to_pixel(b->log.lbColor);
}

// Applies a source-less ROP over a rectangle in surface coordinates.
void pattern_blt(const canvas& c, const RECT& r, std::uint8_t f, std::optional<pixel> pattern) {
    if (rop_uses_pattern(f) && !pattern) return;
    const pixel p = pattern.value_or(0);
    if (f == rop::patcopy) return c.fill(r, p);
    if (f == rop::blackness) return c.fill(r, 0);
    if (f == rop::whiteness) return c.fill(r, 0xFFFFFF);
    c.for_each_visible(r, [&](const RECT& piece) {
        for (LONG y = piece.top; y < piece.bottom; ++y) {
            pixel* row = c.target().row(y);
            for (LONG x = piece.left; x < piece.right; ++x) row[x] = apply_rop(f, p, 0, row[x]);
        }
    });
}

// A rectangle's corners as given, as PatBlt takes a start and an extent: inverted corners run
// back from the first one.
BOOL fill_with(HDC hdc, const RECT& logical, HBRUSH brush) {
    auto c = canvas::open(hdc);
    if (!c) return FALSE;
    // The real platform answers no brush at all with success and nothing drawn.
    if (brush == nullptr) return TRUE;
    if (find_brush(resolve_brush(brush)) == nullptr) return FALSE;
    const span h = corner_span(logical.left, logical.right), v = corner_span(logical.top, logical.bottom);
    pattern_blt(*c, c->to_surface({h.lo, v.lo, h.hi, v.hi}), rop::patcopy, brush_pattern(brush));
    return TRUE;
}

// What one axis of a stretch maps: named, as a stretch has two of everything.
struct axis_walk {
    LONG first, last;                  // the destination pixels to map, from the low end of its span
    LONG dst, src;                     // the two extents' lengths
    bool dst_backwards, src_backwards; // each extent is negative
    LONG real_lo, real_hi;             // the source positions that exist on its surface
};

// One axis of a stretch, built only for the destination pixels [first, last) that can be seen,
// counted from the low end of the destination span. Each extent is walked from its origin pixel
// in the direction of its sign, and step k of the `dst` destination steps meets the source steps
// (SEMANTICS.md, "StretchBlt"):
// - enlarging: the one step under its centre, ceil((2k + 1) * src / 2dst) - 1, so that a centre
//   on the edge between two takes the earlier;
// - shrinking: the run [start(k), start(k + 1)), start(k) = floor((2k * src + dst) / 2dst), up to
//   src; a single destination pixel stops one short of it when neither extent is negative.
// Runs are kept as source positions counted from the low end of the source span, cut to the
// pixels that exist there, [real_lo, real_hi).
struct axis_map {
    std::vector<span> run;
    bool backwards; // the source is walked from its high end

    explicit axis_map(const axis_walk& w) : backwards(w.src_backwards) {
        const LONG dst = w.dst, src = w.src;
        const auto start = [&](std::int64_t k) -> std::int64_t {
            if (k == dst) return dst == 1 && !w.dst_backwards && !w.src_backwards ? src - 1 : src;
            return (2 * k * src + dst) / (2 * std::int64_t{dst});
        };
        run.reserve(static_cast<std::size_t>(w.last - w.first));
        for (LONG i = w.first; i < w.last; ++i) {
            const std::int64_t k = w.dst_backwards ? dst - 1 - i : i;
            std::int64_t lo, hi;
            if (src > dst) {
                lo = start(k);
                hi = start(k + 1);
            } else {
                lo = ((2 * k + 1) * src + 2 * std::int64_t{dst} - 1) / (2 * std::int64_t{dst}) - 1;
                hi = lo + 1;
            }
            if (w.src_backwards) {
                const std::int64_t walked_lo = lo;
                lo = src - hi;
                hi = src - walked_lo;
            }
            run.push_back({static_cast<LONG>(std::max<std::int64_t>(lo, w.real_lo)),
                           static_cast<LONG>(std::min<std::int64_t>(hi, w.real_hi))});
        }
    }

    // The one existing pixel of run i taken where a run is not combined: the last one walked
    // along a row, the first one walked down a column, as the real platform takes them; -1 when
    // none of the run exists.
    LONG pick(std::size_t i, bool last_walked) const {
        const span r = run[i];
        if (r.lo >= r.hi) return -1;
        return last_walked != backwards ? r.hi - 1 : r.lo;
    }
};

// A stretch ready to draw: where it lands, what it reads and how each axis maps.
struct stretch {
    const canvas& dest;
    const surface& src;
    RECT seen;                      // the destination pixels that can be seen, surface coordinates
    std::int64_t src_left, src_top; // the low corner of the source span on its surface
    axis_map cols, rows;
    std::uint8_t rop;
    pixel pattern;
};

// Each destination pixel takes one source pixel of its runs. Columns and rows are resolved to a
// surface index once (-1 where nothing of the source is there), then copied along rows;
// `same_columns` says that the visible columns map to one contiguous source run in order.
void sampled_stretch(const stretch& s, bool same_columns) {
    std::vector<int> col_at(s.cols.run.size()), row_at(s.rows.run.size());
    for (std::size_t i = 0; i < col_at.size(); ++i) {
        const LONG u = s.cols.pick(i, true);
        col_at[i] = u < 0 ? -1 : static_cast<int>(s.src_left + u);
    }
    for (std::size_t j = 0; j < row_at.size(); ++j) {
        const LONG v = s.rows.pick(j, false);
        row_at[j] = v < 0 ? -1 : static_cast<int>(s.src_top + v);
    }
    const RECT& seen = s.seen;
    s.dest.for_each_visible(seen, [&](const RECT& piece) {
        for (LONG py = piece.top; py < piece.bottom; ++py) {
            const int v = row_at[py - seen.top];
            if (v < 0) continue;
            const pixel* in = s.src.row(v);
            pixel* out = s.dest.target().row(py);
            const int* cols_here = col_at.data() - seen.left;
            if (s.rop == rop::srccopy && same_columns) {
                LONG first = piece.left, last = piece.right;
                while (first < last && cols_here[first] < 0) ++first;
                while (last > first && cols_here[last - 1] < 0) --last;
                if (first < last) std::copy(in + cols_here[first], in + cols_here[first] + (last - first), out + first);
            } else if (s.rop == rop::srccopy) {
                for (LONG px = piece.left; px < piece.right; ++px)
                    if (const int u = cols_here[px]; u >= 0) out[px] = in[u];
            } else {
                for (LONG px = piece.left; px < piece.right; ++px)
                    if (const int u = cols_here[px]; u >= 0) out[px] = apply_rop(s.rop, s.pattern, in[u], out[px]);
            }
        }
    });
}

// Each destination pixel combines every source pixel of its runs: their AND (BLACKONWHITE, so
// black survives) or their OR (WHITEONBLACK, so white does).
void combined_stretch(const stretch& s, bool and_mode) {
    const RECT& seen = s.seen;
    s.dest.for_each_visible(seen, [&](const RECT& piece) {
        for (LONG py = piece.top; py < piece.bottom; ++py) {
            const span cy = s.rows.run[py - seen.top];
            if (cy.lo >= cy.hi) continue;
            pixel* out = s.dest.target().row(py);
            for (LONG px = piece.left; px < piece.right; ++px) {
                const span cx = s.cols.run[px - seen.left];
                if (cx.lo >= cx.hi) continue;
                pixel value = and_mode ? 0xFFFFFF : 0;
                for (LONG v = cy.lo; v < cy.hi; ++v) {
                    const pixel* in = s.src.row(static_cast<int>(s.src_top + v));
                    for (LONG u = cx.lo; u < cx.hi; ++u) {
                        const pixel p = in[s.src_left + u];
                        value = and_mode ? (value & p) : (value | p);
                    }
                }
                out[px] = s.rop == rop::srccopy ? value : apply_rop(s.rop, s.pattern, value, out[px]);
            }
        }
    });
}

} // namespace

} // namespace gdi

using namespace gdi;

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    auto c = canvas::open(hdc);
    const std::uint8_t f = rop_function(rop);
    if (!c || rop_uses_source(f)) return FALSE;
    const span h = extent_span(x, width), v = extent_span(y, height);
    pattern_blt(*c, c->to_surface({h.lo, v.lo, h.hi, v.hi}), f, brush_pattern(c->dc().brush));
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (rect == nullptr) return 0;
    return fill_with(hdc, *rect, brush);
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
    const RECT& r = *rect;
    const RECT sides[] = {{r.left, r.top, r.right, r.top + 1},
                          {r.left, r.bottom - 1, r.right, r.bottom},
                          {r.left, r.top, r.left + 1, r.bottom},
                          {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& side : sides)
        if (!fill_with(hdc, side, brush)) return 0;
    return 1;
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

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int swidth, int sheight,
                DWORD rop) {
    const std::uint8_t f = rop_function(rop);
    if (!rop_uses_source(f)) return PatBlt(dest, x, y, width, height, rop);
    auto d = canvas::open(dest);
    auto s = canvas::open(source);
    if (!d || !s) return FALSE;

    const span dh = extent_span(x, width), dv = extent_span(y, height);
    const span sh = extent_span(sx, swidth), sv = extent_span(sy, sheight);
    const LONG dw = dh.hi - dh.lo, dhgt = dv.hi - dv.lo, sw = sh.hi - sh.lo, shgt = sv.hi - sv.lo;
    if (dw == 0 || dhgt == 0 || sw == 0 || shgt == 0) return TRUE;
    const RECT dest_rect = d->to_surface({dh.lo, dv.lo, dh.hi, dv.hi});
    const RECT seen = rect_intersection(dest_rect, d->visible_bounds());
    if (rect_empty(seen)) return TRUE;

    // The source is read from a copy when it is the destination surface itself, so that an
    // overlapping copy reads the pixels as they were before the call.
    const surface* src = &s->target();
    surface snapshot;
    if (src == &d->target()) {
        snapshot = *src;
        src = &snapshot;
    }
    const POINT so = s->offset();
    const std::int64_t src_left = std::int64_t{sh.lo} + so.x, src_top = std::int64_t{sv.lo} + so.y;
    // The source positions, counted from the low end of each span, that exist on its surface.
    const auto real = [](std::int64_t origin, LONG extent, int size, bool high) {
        return static_cast<LONG>(std::clamp<std::int64_t>(high ? size - origin : -origin, 0, extent));
    };
    const stretch job{.dest = *d,
                      .src = *src,
                      .seen = seen,
                      .src_left = src_left,
                      .src_top = src_top,
                      .cols = axis_map({.first = seen.left - dest_rect.left,
                                        .last = seen.right - dest_rect.left,
                                        .dst = dw,
                                        .src = sw,
                                        .dst_backwards = width < 0,
                                        .src_backwards = swidth < 0,
                                        .real_lo = real(src_left, sw, src->width(), false),
                                        .real_hi = real(src_left, sw, src->width(), true)}),
                      .rows = axis_map({.first = seen.top - dest_rect.top,
                                        .last = seen.bottom - dest_rect.top,
                                        .dst = dhgt,
                                        .src = shgt,
                                        .dst_backwards = height < 0,
                                        .src_backwards = sheight < 0,
                                        .real_lo = real(src_top, shgt, src->height(), false),
                                        .real_hi = real(src_top, shgt, src->height(), true)}),
                      .rop = f,
                      .pattern = brush_pattern(d->dc().brush).value_or(0)};
    // Shrinking under the AND and OR modes keeps what the eliminated pixels contribute; every
    // other case takes one source pixel per destination pixel.
    const int mode = d->dc().attributes.stretch_mode;
    if ((sw > dw || shgt > dhgt) && (mode == BLACKONWHITE || mode == WHITEONBLACK))
        combined_stretch(job, mode == BLACKONWHITE);
    else sampled_stretch(job, sw == dw && (width < 0) == (swidth < 0));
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
