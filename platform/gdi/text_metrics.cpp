// What text measures: the metrics of the selected font and the extent of a string in it.
#include "platform/gdi/font_instance.h"

using namespace gdi;

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics) {
    const dc_object* dc = find_dc(hdc);
    if (dc == nullptr || metrics == nullptr) return FALSE;
    const auto font = selected_font(*dc);
    if (!font) return FALSE;
    *metrics = font->instance.metrics;
    // Instances are shared by fonts that differ only in these, so they come from the font itself.
    metrics->tmUnderlined = font->log.lfUnderline ? 0xFF : 0;
    metrics->tmStruckOut = font->log.lfStrikeOut ? 0xFF : 0;
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    const dc_object* dc = find_dc(hdc);
    if (dc == nullptr || size == nullptr || length < 0 || (text == nullptr && length > 0)) return FALSE;
    const auto font = selected_font(*dc);
    if (!font) return FALSE;
    size->cx = length > 0 ? font->instance.width({text, static_cast<std::size_t>(length)}) : 0;
    size->cy = font->instance.metrics.tmHeight;
    return TRUE;
}
