#include "platform/accessibility/text_geometry.h"

#include "platform/gdi/text_layout.h"
#include "platform/user/static_text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace accessibility {

namespace {

// The offset in text_of() of each index of the window text (and of its end): the mnemonic marks
// the control leaves out of what it draws are left out of the text a reader is given too.
std::vector<std::int32_t> offsets_of(const std::string& raw, bool marks) {
    std::vector<std::int32_t> out(raw.size() + 1, 0);
    std::int32_t next = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        out[i] = next;
        if (marks && raw[i] == '&') {
            if (i + 1 == raw.size()) break; // a mark with nothing to mark
            out[++i] = next;                // the marked character (or the second "&")
        }
        ++next;
    }
    out[raw.size()] = next;
    return out;
}

POINT screen_origin(HWND hwnd) {
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    return p;
}

// The smallest box of whole pixels around a turned cell, moved to the screen.
extents box_around(const std::array<gdi::corner, 4>& corners, POINT o) {
    double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const gdi::corner& c : corners) {
        left = std::min(left, c.x), right = std::max(right, c.x);
        top = std::min(top, c.y), bottom = std::max(bottom, c.y);
    }
    // Corners a hair off a pixel edge (cos 90 degrees in doubles) stay on it.
    constexpr double hair = 1e-6;
    const int x0 = static_cast<int>(std::floor(left + hair)), y0 = static_cast<int>(std::floor(top + hair));
    const int x1 = static_cast<int>(std::ceil(right - hair)), y1 = static_cast<int>(std::ceil(bottom - hair));
    return {x0 + o.x, y0 + o.y, x1 - x0, y1 - y0};
}

// Whether a point lies in a turned cell (a convex quadrilateral, its corners in either order):
// on the same side of all four edges.
bool inside(const std::array<gdi::corner, 4>& q, double x, double y) {
    bool below = false, above = false;
    for (std::size_t i = 0; i < 4; ++i) {
        const gdi::corner& a = q[i];
        const gdi::corner& b = q[(i + 1) % 4];
        const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        if (cross < 0) below = true;
        if (cross > 0) above = true;
    }
    return !(below && above);
}

std::optional<text_geometry> run_geometry(HWND hwnd, const std::string& raw, const text_drawing& how) {
    const std::vector<gdi::run_char> chars = gdi::lay_out_run(how.font, raw, how.origin, how.align);
    if (chars.size() != raw.size()) return std::nullopt;
    const POINT o = screen_origin(hwnd);
    text_geometry g;
    for (const gdi::run_char& c : chars) {
        g.cells.push_back(box_around(c.corners, o));
        std::array<gdi::corner, 4> on_screen = c.corners;
        for (gdi::corner& p : on_screen) p = {p.x + o.x, p.y + o.y};
        g.turned.push_back(on_screen);
    }
    g.line_ends.push_back(static_cast<std::int32_t>(raw.size()));
    return g;
}

} // namespace

text_drawing drawing_of(HWND hwnd) {
    static const UINT message = RegisterWindowMessage(TEXT_DRAWING_MESSAGE);
    text_drawing how{};
    if (message != 0 && SendMessage(hwnd, message, 0, reinterpret_cast<LPARAM>(&how)) != 0) return how;
    how = {};
    how.font = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
    how.format = user::static_text_format(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)));
    return how;
}

POINT origin_on_screen(HWND hwnd, coords kind) {
    const auto on_screen = extents_of(hwnd, coords::screen), in_kind = extents_of(hwnd, kind);
    if (!on_screen || !in_kind) return {0, 0};
    return {on_screen->x - in_kind->x, on_screen->y - in_kind->y};
}

std::optional<text_geometry> text_geometry_of(HWND hwnd) {
    if (!has_text(hwnd)) return std::nullopt;
    const std::string raw = window_text(hwnd);
    const text_drawing how = drawing_of(hwnd);
    if (how.run) return run_geometry(hwnd, raw, how);
    RECT area{};
    GetClientRect(hwnd, &area);
    const UINT format = how.format;
    const std::vector<gdi::placed_line> lines = gdi::lay_out_text(how.font, raw, area, format);

    const std::vector<std::int32_t> offset = offsets_of(raw, (format & DT_NOPREFIX) == 0);
    const std::int32_t length = offset.back();
    const POINT o = screen_origin(hwnd);
    text_geometry g;
    std::vector<bool> placed(static_cast<std::size_t>(length), false);
    g.cells.assign(static_cast<std::size_t>(length), extents{});
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (l > 0) g.line_ends.push_back(offset[std::min(lines[l].begin, raw.size())]);
        for (const gdi::placed_char& c : lines[l].chars) {
            const std::int32_t k = offset[std::min(c.index, raw.size())];
            if (k >= length) continue;
            g.cells[static_cast<std::size_t>(k)] = {c.cell.left + o.x, c.cell.top + o.y, c.cell.right - c.cell.left,
                                                    c.cell.bottom - c.cell.top};
            placed[static_cast<std::size_t>(k)] = true;
        }
    }
    g.line_ends.push_back(length);
    // What is not drawn sits, empty, where the drawn text before it ends.
    extents last{o.x, o.y, 0, 0};
    if (!lines.empty())
        last = {lines[0].box.left + o.x, lines[0].box.top + o.y, 0, lines[0].box.bottom - lines[0].box.top};
    for (std::size_t k = 0; k < g.cells.size(); ++k) {
        if (placed[k]) {
            last = g.cells[k];
            last.x += last.width;
            last.width = 0;
        } else {
            g.cells[k] = last;
        }
    }
    return g;
}

extents range_box(HWND hwnd, const text_geometry& g, std::int32_t from, std::int32_t to, coords kind) {
    const POINT o = origin_on_screen(hwnd, kind);
    const auto cell = [&](std::int32_t k) {
        if (k < static_cast<std::int32_t>(g.cells.size())) return g.cells[static_cast<std::size_t>(k)];
        if (g.cells.empty()) {
            const auto e = extents_of(hwnd, coords::screen).value_or(extents{});
            return extents{e.x, e.y, 0, 0};
        }
        extents end = g.cells.back();
        end.x += end.width;
        end.width = 0;
        return end;
    };
    extents box = cell(from);
    if (to > from) {
        long long left = box.x, top = box.y, right = box.x + box.width, bottom = box.y + box.height;
        for (std::int32_t k = from + 1; k < to; ++k) {
            const extents c = cell(k);
            left = std::min<long long>(left, c.x);
            top = std::min<long long>(top, c.y);
            right = std::max<long long>(right, static_cast<long long>(c.x) + c.width);
            bottom = std::max<long long>(bottom, static_cast<long long>(c.y) + c.height);
        }
        box = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
               static_cast<int>(bottom - top)};
    } else {
        box.width = 0;
    }
    box.x -= o.x;
    box.y -= o.y;
    return box;
}

std::int32_t offset_at(HWND hwnd, const text_geometry& g, std::int32_t x, std::int32_t y, coords kind) {
    const POINT o = origin_on_screen(hwnd, kind);
    // In 64 bits: the caller's point may be anywhere an int reaches.
    const long long sx = static_cast<long long>(x) + o.x, sy = static_cast<long long>(y) + o.y;
    // Turned cells overlap one another's boxes: the pixel's centre must lie in the cell itself.
    if (!g.turned.empty()) {
        for (std::size_t k = 0; k < g.turned.size(); ++k)
            if (inside(g.turned[k], static_cast<double>(sx) + 0.5, static_cast<double>(sy) + 0.5))
                return static_cast<std::int32_t>(k);
        return -1;
    }
    for (std::size_t k = 0; k < g.cells.size(); ++k) {
        const extents& c = g.cells[k];
        if (sx >= c.x && sy >= c.y && sx < static_cast<long long>(c.x) + c.width &&
            sy < static_cast<long long>(c.y) + c.height)
            return static_cast<std::int32_t>(k);
    }
    return -1;
}

} // namespace accessibility
