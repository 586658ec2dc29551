// A LOGFONT resolved to a real face at a real size: its metrics as the platform reports them and
// the glyphs rasterised from it. Equal LOGFONTs share one instance.
#pragma once

#include "platform/gdi/glyph_cache.h"
#include "platform/gdi/object_handles.h"

#include <list>
#include <optional>
#include <string_view>

namespace gdi {

// A horizontal stroke (underline, strike-out) as rows relative to the baseline: `offset` is the
// first row counted downwards from the row just below the baseline (negative: above it).
struct stroke {
    int offset = 0;
    int thickness = 1;
};

struct font_instance {
    font_instance(std::shared_ptr<freetype_library> library, face_handle face, const render_settings& settings,
                  const TEXTMETRIC& metrics, stroke underline, stroke strikeout);
    font_instance(const font_instance&) = delete;
    font_instance& operator=(const font_instance&) = delete;

    // The library first, so that it is released after the face.
    std::shared_ptr<freetype_library> library;
    face_handle face;
    render_settings settings;
    TEXTMETRIC metrics;
    stroke underline;
    stroke strikeout;

    // Glyphs turned by `tenths` of a degree counter-clockwise (0 <= tenths < 3600).
    glyph_cache& glyphs(int tenths) const;
    int advance(unsigned char c) const { return upright_.advance(c); }
    // Sum of the integer advances: the platform applies no kerning.
    int width(std::string_view text) const;

private:
    // Caching is invisible to users of an instance, so it happens behind const.
    mutable glyph_cache upright_;
    mutable std::list<glyph_cache> turned_; // most recently used first, a few angles at most
};

// Resolves a LOGFONT through the shared instance cache; null when no face can be loaded at all.
std::shared_ptr<const font_instance> resolve_font(const LOGFONT& lf);

// The font selected into a context, with its instance resolved on first use; nothing when no
// face can be loaded.
struct text_font {
    const LOGFONT& log;
    const font_instance& instance;
};
std::optional<text_font> selected_font(const dc_object& dc);
// The font a context draws with once `font` is selected into it: the system font where `font`
// names none. For laying text out as it would be drawn, without a context.
std::optional<text_font> font_for(HFONT font);

} // namespace gdi
