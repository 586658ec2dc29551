// DrawText: formatted text in a rectangle: line breaks, word wrapping, prefix characters,
// alignment, clipping and measuring (see SEMANTICS.md, "DrawText").
#include "platform/gdi/text_layout.h"
#include "platform/gdi/text_run.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace gdi;

namespace {

struct marked {
    char c;
    bool prefixed;      // drawn with the prefix underline
    std::size_t source; // where it is in the text given
};

struct line {
    std::string text;
    std::vector<std::size_t> prefixed;
    std::vector<std::size_t> sources; // each character's place in the text given
    std::size_t begin = 0;            // where the line's source begins in the text given
    int width = 0;
};

// The characters of one source line, each with its place in the whole text.
struct source_line {
    std::size_t begin;
    std::vector<marked> chars; // before prefix stripping: `prefixed` unset
};

// Source lines end at "\r\n", "\n" or a lone "\r"; a break at the very end starts no new line.
// A single line keeps everything but the breaks themselves.
std::vector<source_line> split_lines(std::string_view s, bool single) {
    std::vector<source_line> out;
    const auto take = [&](std::size_t from, std::size_t to) {
        source_line l{from, {}};
        for (std::size_t i = from; i < to; ++i)
            if (!single || (s[i] != '\r' && s[i] != '\n')) l.chars.push_back({s[i], false, i});
        return l;
    };
    if (single) {
        source_line l = take(0, s.size());
        if (!l.chars.empty()) out.push_back(std::move(l));
        return out;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r' && s[i] != '\n') continue;
        out.push_back(take(start, i));
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < s.size()) out.push_back(take(start, s.size()));
    return out;
}

// "&x" marks x, "&&" is a literal "&", and a lone "&" at the end is dropped.
std::vector<marked> strip_prefixes(const std::vector<marked>& s, bool prefixes) {
    std::vector<marked> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!prefixes || s[i].c != '&') {
            out.push_back(s[i]);
            continue;
        }
        if (++i == s.size()) break;
        out.push_back({s[i].c, s[i].c != '&', s[i].source});
    }
    return out;
}

line make_line(const std::vector<marked>& chars, std::size_t from, std::size_t to, std::size_t begin,
               const font_instance& font) {
    line l;
    l.begin = begin;
    for (std::size_t i = from; i < to; ++i) {
        if (chars[i].prefixed) l.prefixed.push_back(l.text.size());
        l.text += chars[i].c;
        l.sources.push_back(chars[i].source);
        l.width += font.advance(static_cast<unsigned char>(chars[i].c));
    }
    return l;
}

// Greedy wrapping at spaces: a word that would pass the right edge starts the next line, the
// spaces before it are dropped, and a word wider than the whole line stands alone, unbroken.
void wrap(const std::vector<marked>& chars, std::size_t begin, const font_instance& font, long long max_width,
          std::vector<line>& out) {
    const std::size_t n = chars.size();
    auto advance = [&](std::size_t i) { return font.advance(static_cast<unsigned char>(chars[i].c)); };
    std::size_t start = 0;
    do {
        std::size_t end = start, pos = start;
        long long width = 0;
        while (pos < n) {
            const std::size_t gap = pos;
            long long candidate = width;
            while (pos < n && chars[pos].c == ' ') candidate += advance(pos++);
            while (pos < n && chars[pos].c != ' ') candidate += advance(pos++);
            if (end != start && candidate > max_width) {
                pos = gap;
                break;
            }
            end = pos;
            width = candidate;
        }
        out.push_back(make_line(chars, start, end, start < n ? chars[start].source : begin, font));
        start = end;
        while (start < n && chars[start].c == ' ') ++start;
    } while (start < n);
}

LONG clamp_long(long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }

// The text broken into the lines DrawText shows: at its own line breaks unless it is one line,
// and at word boundaries within `width` when it wraps; prefixes stripped unless DT_NOPREFIX.
std::vector<line> lay_out(std::string_view all, UINT format, const font_instance& inst, long long width) {
    const bool single = (format & DT_SINGLELINE) != 0;
    std::vector<line> lines;
    for (const source_line& source : split_lines(all, single)) {
        const auto chars = strip_prefixes(source.chars, (format & DT_NOPREFIX) == 0);
        if (!single && (format & DT_WORDBREAK)) wrap(chars, source.begin, inst, width, lines);
        else lines.push_back(make_line(chars, 0, chars.size(), source.begin, inst));
    }
    return lines;
}

// Where a line starts across `rect`, by the format's alignment.
long long line_left(const line& l, const RECT& rect, UINT format) {
    if (format & DT_CENTER) return (static_cast<long long>(rect.left) + rect.right - l.width) / 2;
    if (format & DT_RIGHT) return static_cast<long long>(rect.right) - l.width;
    return rect.left;
}

// The top of the first line: one line may sit in the middle or at the bottom.
long long first_top(const RECT& rect, UINT format, long long line_height) {
    const bool single = (format & DT_SINGLELINE) != 0;
    if (single && (format & DT_VCENTER)) return (static_cast<long long>(rect.top) + rect.bottom - line_height) / 2;
    if (single && (format & DT_BOTTOM)) return rect.bottom - line_height;
    return rect.top;
}

// Draws the lines from `top` down, each placed across `rect` by the format, with the underline
// of its prefixed characters. Returns false when the context cannot be drawn on.
bool draw_lines(HDC hdc, const dc_object& dc, const text_font& font, const std::vector<line>& lines, const RECT& rect,
                long long top, UINT format) {
    const auto c = canvas::open(hdc);
    if (!c) return false;
    const font_instance& inst = font.instance;
    const TEXTMETRIC& tm = inst.metrics;
    const RECT limit = (format & DT_NOCLIP) ? c->target().bounds() : c->to_surface(rect);
    run_paint paint{to_pixel(dc.attributes.text_color), std::nullopt, font.log.lfUnderline != 0,
                    font.log.lfStrikeOut != 0};
    if (dc.attributes.bk_mode == OPAQUE) paint.background = to_pixel(dc.attributes.bk_color);
    const POINT offset = c->offset();

    long long y = top;
    for (const line& l : lines) {
        const long long x = line_left(l, rect, format);
        const baseline_point origin{static_cast<double>(x + offset.x), static_cast<double>(y + tm.tmAscent + offset.y)};
        draw_run(*c, inst, l.text, origin, 0, paint, limit);
        // The prefix underline is one pixel on the underline's top row, under its character only.
        for (const std::size_t k : l.prefixed) {
            const long long left = x + offset.x + inst.width(std::string_view(l.text).substr(0, k));
            const long long row = y + tm.tmAscent + offset.y + inst.underline.offset;
            const int advance = inst.advance(static_cast<unsigned char>(l.text[k]));
            fill_within(*c, {clamp_long(left), clamp_long(row), clamp_long(left + advance), clamp_long(row + 1)},
                        paint.ink, limit);
        }
        y += tm.tmHeight;
    }
    return true;
}

} // namespace

int DrawText(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
    if (text == nullptr || rect == nullptr) return 0;
    const dc_object* dc = find_dc(hdc);
    if (dc == nullptr) return 0;
    const auto font = selected_font(*dc);
    if (!font) return 0;

    const std::string_view all(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    const std::vector<line> lines =
        lay_out(all, format, font->instance, static_cast<long long>(rect->right) - rect->left);
    const long long line_height = font->instance.metrics.tmHeight;
    const long long total = line_height * static_cast<long long>(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const line& l : lines) widest = std::max(widest, l.width);
        rect->right = clamp_long(static_cast<long long>(rect->left) + widest);
        rect->bottom = clamp_long(static_cast<long long>(rect->top) + total);
        return static_cast<int>(std::min<long long>(total, INT32_MAX));
    }

    // One line may sit in the middle or at the bottom; the result is then the height down to it.
    const bool single = (format & DT_SINGLELINE) != 0;
    const long long y = first_top(*rect, format, line_height);
    const bool placed = single && (format & (DT_VCENTER | DT_BOTTOM));
    const long long result = placed ? y + line_height - rect->top : total;

    if (!draw_lines(hdc, *dc, *font, lines, *rect, y, format)) return 0;
    return static_cast<int>(std::clamp<long long>(result, INT32_MIN, INT32_MAX));
}

std::vector<gdi::placed_line> gdi::lay_out_text(HFONT font, std::string_view text, const RECT& rect, UINT format) {
    const auto selected = font_for(font);
    std::vector<placed_line> out;
    if (selected) {
        const font_instance& inst = selected->instance;
        const long long height = inst.metrics.tmHeight;
        const std::vector<line> lines = lay_out(text, format, inst, static_cast<long long>(rect.right) - rect.left);
        long long y = first_top(rect, format, height);
        for (const line& l : lines) {
            long long x = line_left(l, rect, format);
            placed_line placed{
                l.begin, {clamp_long(x), clamp_long(y), clamp_long(x + l.width), clamp_long(y + height)}, {}};
            for (std::size_t i = 0; i < l.text.size(); ++i) {
                const int advance = inst.advance(static_cast<unsigned char>(l.text[i]));
                placed.chars.push_back(
                    {l.sources[i], {clamp_long(x), clamp_long(y), clamp_long(x + advance), clamp_long(y + height)}});
                x += advance;
            }
            out.push_back(std::move(placed));
            y += height;
        }
    }
    return out;
}
