// Creation, description and deletion of drawing objects, and the stock objects.
#include "platform/gdi/display_metrics.h"
#include "platform/gdi/object_handles.h"
#include "platform/gdi/stock_objects.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gdi {

// The face name's last byte is forced to zero, so a caller's LOGFONT whose name fills the whole
// array still yields a terminated string.
font_object::font_object(const LOGFONT& l) : object(kind::font), log(l) { log.lfFaceName[LF_FACESIZE - 1] = '\0'; }
font_object::~font_object() = default;

namespace {

// At the starting 96 DPI the stock fonts get their nominal sizes, e.g. MulDiv(16, 96, 96) = 16 for
// the system font; set_display_dpi replaces this and rebuilds two of the stock fonts.
int dpi = 96;
font_smoothing smoothing;

// Only LF_FACESIZE - 1 characters are copied into the zero-initialised record, so the name stays
// terminated however long `face` is.
LOGFONT make_logfont(LONG height, LONG weight, const char* face) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// The system font is a bold face with 16-pixel cells at 96 DPI; the GUI font is the 8-point dialog face.
LOGFONT system_font_log() { return make_logfont(MulDiv(16, dpi, 96), FW_BOLD, "System"); }
LOGFONT gui_font_log() { return make_logfont(-MulDiv(8, dpi, 72), FW_NORMAL, "MS Shell Dlg"); }

// Built on the first stock() call, so the stock objects enter the handle table lazily; indices
// between the stock constants that get no object stay null.
struct stock_table {
    std::array<HGDIOBJ, DEFAULT_GUI_FONT + 1> objects{};
    HBITMAP bitmap = nullptr;

    stock_table() {
        auto add = [&](int index, std::unique_ptr<object> o) {
            // Marking the object permanent makes DeleteObject report success without destroying
            // it.
            o->permanent = true;
            objects[index] = add_object(std::move(o));
        };
        auto brush = [&](int index, UINT style, COLORREF c) {
            add(index, std::make_unique<brush_object>(LOGBRUSH{style, c, 0}));
        };
        auto pen = [&](int index, UINT style, COLORREF c) {
            add(index, std::make_unique<pen_object>(LOGPEN{style, {1, 0}, c}));
        };
        brush(WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255));
        brush(LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192));
        brush(GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128));
        brush(DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64));
        brush(BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0));
        brush(NULL_BRUSH, BS_NULL, 0);
        pen(WHITE_PEN, PS_SOLID, RGB(255, 255, 255));
        pen(BLACK_PEN, PS_SOLID, RGB(0, 0, 0));
        pen(NULL_PEN, PS_NULL, 0);
        add(SYSTEM_FONT, std::make_unique<font_object>(system_font_log()));
        add(ANSI_VAR_FONT,
            std::make_unique<font_object>(make_logfont(MulDiv(12, dpi, 96), FW_NORMAL, "MS Sans Serif")));
        add(DEFAULT_GUI_FONT, std::make_unique<font_object>(gui_font_log()));
        // The default bitmap is 1x1 and is kept apart from the indexed table, reached only through
        // default_bitmap.
        auto bm = std::make_unique<bitmap_object>(surface(1, 1, 0));
        bm->permanent = true;
        bitmap = static_cast<HBITMAP>(add_object(std::move(bm)));
    }
};

stock_table& stock() {
    static stock_table table;
    return table;
}

} // namespace

HGDIOBJ stock_object(int index) {
    // Out-of-range indices return null rather than reading past the array; in-range gaps also
    // return null.
    if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
    return stock().objects[index];
}

HBITMAP default_bitmap() { return stock().bitmap; }

HBRUSH create_permanent_brush(COLORREF colour) {
    // The top byte of the COLORREF is dropped, as every brush and pen creator here does.
    auto b = std::make_unique<brush_object>(LOGBRUSH{BS_SOLID, colour & 0xFFFFFF, 0});
    b->permanent = true;
    return static_cast<HBRUSH>(add_object(std::move(b)));
}

void recolour_permanent_brush(HBRUSH brush, COLORREF colour) {
    // Brushes that are not permanent, and handles that are no brush, are left unchanged without
    // any report.
    if (brush_object* b = find_brush(brush); b != nullptr && b->permanent) b->log.lbColor = colour & 0xFFFFFF;
}

std::size_t live_object_count() {
    std::size_t n = 0;
    for (kind k : {kind::dc, kind::pen, kind::brush, kind::font, kind::bitmap}) n += handles::live_count(k);
    return n;
}

int display_dpi() { return dpi; }

void set_display_dpi(int new_dpi) {
    // Non-positive or unchanged values are ignored. Only SYSTEM_FONT and DEFAULT_GUI_FONT are
    // rebuilt; ANSI_VAR_FONT keeps the height from the DPI in force when the table was built.
    if (new_dpi <= 0 || new_dpi == dpi) return;
    dpi = new_dpi;
    auto refresh = [](int index, const LOGFONT& lf) {
        if (font_object* f = find_font(stock().objects[index])) {
            f->log = lf;
            // Dropping the cached instance makes the text services build a rasteriser for the new
            // LOGFONT on next use.
            f->instance.reset();
        }
    };
    refresh(SYSTEM_FONT, system_font_log());
    refresh(DEFAULT_GUI_FONT, gui_font_log());
}

const font_smoothing& display_font_smoothing() { return smoothing; }

void set_display_font_smoothing(const font_smoothing& s) { smoothing = s; }

} // namespace gdi

using namespace gdi;

HGDIOBJ GetStockObject(int index) { return stock_object(index); }

HBRUSH CreateSolidBrush(COLORREF color) {
    return static_cast<HBRUSH>(add_object(std::make_unique<brush_object>(LOGBRUSH{BS_SOLID, color & 0xFFFFFF, 0})));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    // Only solid and hollow styles are accepted; the hatch field is always stored as zero.
    if (brush == nullptr || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)) return nullptr;
    LOGBRUSH l{brush->lbStyle, brush->lbColor & 0xFFFFFF, 0};
    return static_cast<HBRUSH>(add_object(std::make_unique<brush_object>(l)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID && style != PS_NULL && style != PS_INSIDEFRAME) return nullptr;
    // A width below 1 is raised to 1, so CreatePen(PS_SOLID, 0, c) makes a one-pixel pen.
    LOGPEN l{static_cast<UINT>(style), {std::max(width, 1), 0}, color & 0xFFFFFF};
    return static_cast<HPEN>(add_object(std::make_unique<pen_object>(l)));
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (font == nullptr) return nullptr;
    return static_cast<HFONT>(add_object(std::make_unique<font_object>(*font)));
}

BOOL DeleteObject(HGDIOBJ handle) {
    object* o = find_object(handle);
    // Contexts are refused first, then permanent objects report success untouched, then objects
    // still selected into a context are refused, and only then is the handle erased.
    if (o == nullptr || o->type == kind::dc) return FALSE;
    if (o->permanent) return TRUE;
    if (o->selections > 0) return FALSE;
    return remove_object(handle) ? TRUE : FALSE;
}

namespace {

template <class T> int copy_out(const T& record, int size, LPVOID buffer) {
    // A null buffer asks for the record size. A size of zero or less copies nothing. Otherwise the
    // copy is cut short to `size`, e.g. size 8 for a LOGPEN copies and returns 8.
    if (buffer == nullptr) return static_cast<int>(sizeof(T));
    if (size <= 0) return 0;
    const auto n = std::min(static_cast<std::size_t>(size), sizeof(T));
    std::memcpy(buffer, &record, n);
    return static_cast<int>(n);
}

} // namespace

int GetObject(HGDIOBJ handle, int size, LPVOID buffer) {
    object* o = find_object(handle);
    if (o == nullptr) return 0;
    switch (o->type) {
    case kind::pen: return copy_out(static_cast<pen_object*>(o)->log, size, buffer);
    case kind::brush: return copy_out(static_cast<brush_object*>(o)->log, size, buffer);
    case kind::font: return copy_out(static_cast<font_object*>(o)->log, size, buffer);
    case kind::bitmap: {
        const surface& s = static_cast<bitmap_object*>(o)->pixels;
        // Bitmaps are always described as 32 bits per pixel with rows of width * 4 bytes and no
        // bits pointer, e.g. 10x5 gives 40-byte rows.
        const BITMAP bm{0, s.width(), s.height(), s.width() * 4, 1, 32, nullptr};
        return copy_out(bm, size, buffer);
    }
    default: return 0; // a context has no description
    }
}

DWORD GetObjectType(HGDIOBJ handle) {
    object* o = find_object(handle);
    if (o == nullptr) return 0;
    switch (o->type) {
    case kind::pen: return OBJ_PEN;
    case kind::brush: return OBJ_BRUSH;
    case kind::font: return OBJ_FONT;
    case kind::bitmap: return OBJ_BITMAP;
    // A context with an external surface reports OBJ_DC; one without it reports OBJ_MEMDC.
    case kind::dc: return static_cast<dc_object*>(o)->external != nullptr ? OBJ_DC : OBJ_MEMDC;
    default: return 0;
    }
}
