// The drawing objects behind the handles: pens, brushes, fonts, bitmaps and device contexts.
#pragma once

#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/handles/handle_table.h"

#include <memory>
#include <optional>
#include <vector>

namespace gdi {

using handles::kind;

// A drawing object; stock objects are the handle table's permanent ones.
struct object : handles::object {
    explicit object(kind k) : handles::object(k) {}

    // How many device contexts have this object selected; a selected object cannot be deleted.
    int selections = 0;
};

struct pen_object final : object {
    explicit pen_object(const LOGPEN& l) : object(kind::pen), log(l) {}
    LOGPEN log;
};

struct brush_object final : object {
    explicit brush_object(const LOGBRUSH& l) : object(kind::brush), log(l) {}
    LOGBRUSH log;
};

// A rasteriser instance for one LOGFONT at one size; built by the text services on first use.
struct font_instance;

struct font_object final : object {
    explicit font_object(const LOGFONT& l);
    ~font_object() override;
    LOGFONT log;
    // Resolved lazily, because most fonts are made long before anything is drawn with them.
    mutable std::shared_ptr<const font_instance> instance;
};

struct bitmap_object final : object {
    explicit bitmap_object(surface s) : object(kind::bitmap), pixels(std::move(s)) {}
    surface pixels;
};

// A context's drawing attributes, as every new context starts with them; the stock objects it
// starts with are those below. These are the only place either is written down: whatever wants
// to know what a fresh context looks like (SEMANTICS.md aside) asks here.
struct dc_attributes {
    int bk_mode = OPAQUE;
    COLORREF bk_color = RGB(255, 255, 255);
    COLORREF text_color = RGB(0, 0, 0);
    UINT text_align = TA_LEFT | TA_TOP;
    int stretch_mode = BLACKONWHITE;
    POINT viewport_org{0, 0};
};
inline constexpr int default_pen = BLACK_PEN;
inline constexpr int default_brush = WHITE_BRUSH;
inline constexpr int default_font = SYSTEM_FONT;

struct dc_object final : object {
    dc_object() : object(kind::dc) {}

    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr; // memory contexts only

    dc_attributes attributes;

    // Where drawing lands. A memory context draws into its selected bitmap; a window context into
    // the backing surface of its top-level window, shifted by `origin` and clipped to `clip`.
    surface* external = nullptr;
    POINT origin{0, 0};
    std::optional<region> clip; // in surface coordinates; none = the whole surface

    // What SaveDC keeps: the selected objects and the attributes, restored by RestoreDC.
    struct saved_state {
        HPEN pen;
        HBRUSH brush;
        HFONT font;
        HBITMAP bitmap;
        dc_attributes attributes;
    };
    std::vector<saved_state> saved;

    surface* target() const;
};

} // namespace gdi
