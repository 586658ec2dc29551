// TextOut: one run of text placed by the context's text alignment and turned by the font's
// escapement about the reference point (see SEMANTICS.md, "TextOut"); and the same run's turned
// character cells, without drawing, from the same placement.
#include "platform/gdi/object_handles.h"
#include "platform/gdi/text_layout.h"
#include "platform/gdi/text_run.h"

#include <cmath>

using namespace gdi;

namespace {

// Where the baseline starts relative to the reference point, in run coordinates: along the
// baseline and across it (downwards positive).
struct alignment_offset {
    int along;
    int across;
};

alignment_offset offset_for(UINT align, int width, const TEXTMETRIC& tm) {
    alignment_offset o{0, 0};
    if ((align & TA_CENTER) == TA_CENTER) o.along = -(width / 2);
    else if (align & TA_RIGHT) o.along = -width;
    if ((align & TA_BASELINE) == TA_BASELINE) o.across = 0;
    else if (align & TA_BOTTOM) o.across = -tm.tmDescent;
    else o.across = tm.tmAscent;
    return o;
}

int run_tenths(const LOGFONT& log) { return ((log.lfEscapement % 3600) + 3600) % 3600; }

// The start of the run's baseline for the reference point, in surface coordinates: the alignment's
// offsets are taken along and across the turned baseline, so the reference point keeps its
// meaning (e.g. the baseline's start) at every angle.
baseline_point run_origin(double ref_x, double ref_y, UINT align, std::string_view run, const font_instance& inst,
                          int tenths) {
    const alignment_offset o = offset_for(align, inst.width(run), inst.metrics);
    const direction d = turned(tenths);
    return {ref_x + o.along * d.along_x + o.across * d.down_x, ref_y + o.along * d.along_y + o.across * d.down_y};
}

} // namespace

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int length) {
    if (length < 0 || (text == nullptr && length > 0)) return FALSE;
    const auto c = canvas::open(hdc);
    if (!c) return FALSE;
    const dc_object& dc = c->dc();
    const auto font = selected_font(dc);
    if (!font) return FALSE;
    const std::string_view run(length > 0 ? text : "", static_cast<std::size_t>(length));
    const font_instance& inst = font->instance;

    const int tenths = run_tenths(font->log);
    const baseline_point origin =
        run_origin(static_cast<double>(x) + c->offset().x, static_cast<double>(y) + c->offset().y,
                   dc.attributes.text_align, run, inst, tenths);

    run_paint paint{to_pixel(dc.attributes.text_color), std::nullopt, font->log.lfUnderline != 0,
                    font->log.lfStrikeOut != 0};
    if (dc.attributes.bk_mode == OPAQUE) paint.background = to_pixel(dc.attributes.bk_color);
    draw_run(*c, inst, run, origin, tenths, paint, c->target().bounds());
    return TRUE;
}

std::vector<gdi::run_char> gdi::lay_out_run(HFONT font, std::string_view text, POINT reference, UINT align) {
    const auto selected = font_for(font);
    std::vector<run_char> out;
    if (selected) {
        const font_instance& inst = selected->instance;
        const int tenths = run_tenths(selected->log);
        const baseline_point origin = run_origin(reference.x, reference.y, align, text, inst, tenths);
        const direction d = turned(tenths);
        const double up = -inst.metrics.tmAscent, down = inst.metrics.tmDescent;
        int pen = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int advance = inst.advance(static_cast<unsigned char>(text[i]));
            // Each glyph is drawn from its pen position rounded to the pixel, as draw_run does.
            const double gx = std::floor(origin.x + pen * d.along_x + 0.5),
                         gy = std::floor(origin.y + pen * d.along_y + 0.5);
            const auto at = [&](double u, double v) {
                return corner{gx + u * d.along_x + v * d.down_x, gy + u * d.along_y + v * d.down_y};
            };
            out.push_back({i, {at(0, up), at(advance, up), at(advance, down), at(0, down)}});
            pen += advance;
        }
    }
    return out;
}
