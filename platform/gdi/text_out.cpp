// TextOut: one run of text placed by the context's text alignment and turned by the font's
// escapement about the reference point (see SEMANTICS.md, "TextOut").
#include "platform/gdi/text_run.h"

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

    const int tenths = ((font->log.lfEscapement % 3600) + 3600) % 3600;
    const alignment_offset o = offset_for(dc.attributes.text_align, inst.width(run), inst.metrics);
    const double ref_x = static_cast<double>(x) + c->offset().x, ref_y = static_cast<double>(y) + c->offset().y;
    // The offsets are taken along and across the turned baseline, so the reference point keeps
    // its meaning (e.g. the baseline's start) at every angle.
    const direction d = turned(tenths);
    const baseline_point origin{ref_x + o.along * d.along_x + o.across * d.down_x,
                                ref_y + o.along * d.along_y + o.across * d.down_y};

    run_paint paint{to_pixel(dc.attributes.text_color), std::nullopt, font->log.lfUnderline != 0,
                    font->log.lfStrikeOut != 0};
    if (dc.attributes.bk_mode == OPAQUE) paint.background = to_pixel(dc.attributes.bk_color);
    draw_run(*c, inst, run, origin, tenths, paint, c->target().bounds());
    return TRUE;
}
