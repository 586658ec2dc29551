/*
 * Draws one run of text from a font_instance onto a canvas. draw_run first fills the optional
 * background box, then blends each glyph's cached coverage at its rounded pen position, then fills
 * the underline and strikeout boxes. Boxes are given in run coordinates, along the baseline and
 * down across it, and are mapped through turned. At zero escapement a box becomes an axis-aligned
 * fill. At other angles it becomes a quadrilateral rasterised with anti-aliasing by FreeType.
 * Every fill and blend is given `limit`, and positions are clamped to far_away so the integer
 * conversions stay in range.
 */
#include "platform/gdi/text_run.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace gdi {

namespace {

// Positions past this are far off any surface; keeping to it keeps the integer sums in range.
constexpr double far_away = 1 << 29;

// Rounds half upwards, so 2.5 gives 3 and -2.5 gives -2. The clamp comes first so a huge double
// cannot overflow long.
long nearest(double v) { return static_cast<long>(std::floor(std::clamp(v, -far_away, far_away) + 0.5)); }

// Fills the quadrilateral through FreeType's anti-aliasing rasteriser and blends the coverage.
void fill_polygon(const canvas& c, FT_Library library, const std::array<baseline_point, 4>& corners, pixel color,
                  const RECT& limit) {
    std::array<baseline_point, 4> near = corners;
    for (auto& p : near) p = {std::clamp(p.x, -far_away, far_away), std::clamp(p.y, -far_away, far_away)};
    double x0 = near[0].x, x1 = x0, y0 = near[0].y, y1 = y0;
    for (const auto& p : near) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // Floor and ceiling take in every pixel the polygon partly covers. For example, x from 2.3 to
    // 5.1 gives columns 2 to 5, with right set to 6.
    RECT box{static_cast<LONG>(std::floor(x0)), static_cast<LONG>(std::floor(y0)), static_cast<LONG>(std::ceil(x1)),
             static_cast<LONG>(std::ceil(y1))};
    // The coverage buffer then spans only pixels that can be written.
    box = rect_intersection(rect_intersection(box, limit), c.target().bounds());
    if (rect_empty(box)) return;
    const int w = box.right - box.left, h = box.bottom - box.top;
    // Coverage starts at zero, so pixels outside the polygon blend nothing.
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w) * h, 0);
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(h);
    bitmap.width = static_cast<unsigned>(w);
    bitmap.pitch = w;
    bitmap.buffer = coverage.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    // Outline space is y-up with its origin at the bitmap's bottom-left corner.
    std::array<FT_Vector, 4> points;
    // FreeType takes 26.6 fixed point, so coordinates are scaled by 64, and y is flipped from the
    // box's bottom. A corner on box.top of a 10-row box gets y 640.
    for (std::size_t i = 0; i < 4; ++i)
        points[i] = {static_cast<FT_Pos>(std::lround((near[i].x - box.left) * 64)),
                     static_cast<FT_Pos>(std::lround((box.bottom - near[i].y) * 64))};
    std::array<char, 4> tags{FT_CURVE_TAG_ON, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON};
    // The single contour ends at point index 3, which closes the four corners into one
    // quadrilateral.
    short last = 3;
    FT_Outline outline{};
    outline.n_contours = 1;
    outline.n_points = 4;
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = &last;
    outline.flags = FT_OUTLINE_NONE;
    // If the rasteriser fails, nothing is drawn.
    if (FT_Outline_Get_Bitmap(library, &outline, &bitmap) != 0) return;
    c.blend(box.left, box.top, coverage.data(), w, h, w, color, limit);
}

// Rows [top, bottom) and columns [left, right) of the run, in run coordinates: x along the
// baseline from the origin, y downwards from the row just below the baseline.
void fill_run_box(const canvas& c, FT_Library library, baseline_point origin, int tenths, int left, int right, int top,
                  int bottom, pixel color, const RECT& limit) {
    if (left >= right || top >= bottom) return;
    // The origin is rounded once and the box edges are added as integers, so straight text gets
    // exact pixel fills without anti-aliasing.
    if (tenths == 0) {
        const long x = nearest(origin.x), y = nearest(origin.y);
        // Clamps each edge to plus or minus 2^30 so the sum fits LONG.
        auto coord = [](long v) { return static_cast<LONG>(std::clamp<long>(v, -(1L << 30), 1L << 30)); };
        fill_within(c, {coord(x + left), coord(y + top), coord(x + right), coord(y + bottom)}, color, limit);
        return;
    }
    const direction d = turned(tenths);
    auto at = [&](int u, int v) {
        return baseline_point{origin.x + u * d.along_x + v * d.down_x, origin.y + u * d.along_y + v * d.down_y};
    };
    fill_polygon(c, library, {at(left, top), at(right, top), at(right, bottom), at(left, bottom)}, color, limit);
}

} // namespace

direction turned(int tenths) {
    double c, s;
    switch (tenths) { // exact, so that right-angled text stays on whole pixels
    case 0: c = 1, s = 0; break;
    case 900: c = 0, s = 1; break;
    case 1800: c = -1, s = 0; break;
    case 2700: c = 0, s = -1; break;
    default: {
        // Tenths of a degree become radians, so 450 gives pi/4.
        const double a = tenths * 3.14159265358979323846 / 1800.0;
        c = std::cos(a), s = std::sin(a);
    }
    }
    // Screen y grows downwards, so counter-clockwise turns the baseline towards -y.
    return {c, -s, s, c};
}

void fill_within(const canvas& c, const RECT& r, pixel color, const RECT& limit) {
    const RECT piece = rect_intersection(r, limit);
    if (!rect_empty(piece)) c.fill(piece, color);
}

void draw_run(const canvas& c, const font_instance& font, std::string_view text, baseline_point origin, int tenths,
              const run_paint& paint, const RECT& limit) {
    const TEXTMETRIC& tm = font.metrics;
    const int width = font.width(text);
    FT_Library library = font.library->handle();
    // The background covers the full cell height from ascent to descent. It is drawn first so that
    // the glyphs blend over it.
    if (paint.background)
        fill_run_box(c, library, origin, tenths, 0, width, -tm.tmAscent, tm.tmDescent, *paint.background, limit);

    const direction d = turned(tenths);
    glyph_cache& glyphs = font.glyphs(tenths);
    int pen = 0;
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        const int advance = font.advance(code);
        const glyph& g = glyphs.get(code);
        // Each position is computed fresh from the origin and the integer pen, so rounding errors
        // do not build up along the run.
        const double gx = origin.x + pen * d.along_x, gy = origin.y + pen * d.along_y;
        // Skips glyphs with no coverage. It also skips positions beyond far_away, which nearest
        // would otherwise clamp to a wrong place.
        if (!g.coverage.empty() && std::abs(gx) < far_away && std::abs(gy) < far_away) {
            const long x = nearest(gx), y = nearest(gy);
            // g.top is subtracted from the baseline row, so it counts the rows above the baseline.
            c.blend(static_cast<int>(x + g.left), static_cast<int>(y - g.top), g.coverage.data(), g.width, g.height,
                    g.width, paint.ink, limit);
        }
        // The pen advances even for skipped glyphs, so the characters after them keep their
        // places.
        pen += advance;
    }

    // Each stroke spans the run's whole width at its own offset below the baseline. The strokes
    // are drawn after the glyphs, so they lie over the ink.
    auto stroke_box = [&](const stroke& s) {
        fill_run_box(c, library, origin, tenths, 0, width, s.offset, s.offset + s.thickness, paint.ink, limit);
    };
    if (paint.underline) stroke_box(font.underline);
    if (paint.strikeout) stroke_box(font.strikeout);
}

} // namespace gdi
