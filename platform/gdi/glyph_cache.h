// Rasterised glyphs of one face at one size and one angle, kept so that each character of the
// narrow code page is rendered once.
#pragma once

#include "platform/gdi/freetype_handles.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace gdi {

// An 8-bit coverage bitmap and where it sits relative to the pen position on the baseline.
struct glyph {
    std::vector<std::uint8_t> coverage; // height rows of width bytes
    int width = 0;
    int height = 0;
    int left = 0;    // pen position to the bitmap's left column, in pixels
    int top = 0;     // baseline up to the bitmap's top row, in pixels
    int advance = 0; // pixels the pen moves along the baseline; meaningful for upright glyphs
};

// How the face's glyphs are loaded and rendered, from the fontconfig match and the LOGFONT.
struct render_settings {
    FT_Int32 load_flags = FT_LOAD_DEFAULT;
    FT_Render_Mode mode = FT_RENDER_MODE_NORMAL;
    bool embolden = false;
    bool slant = false;
    FT_Matrix slant_matrix{0x10000, 0, 0, 0x10000};
};

class glyph_cache {
public:
    // Bitmaps are kept up to this many bytes per cache; past it (only huge fonts get there) glyphs
    // are rendered again each time they are drawn, so memory stays bounded whatever the size.
    static constexpr std::size_t byte_budget = std::size_t{4} << 20;

    // `face` is shared with the other caches of the same font instance; each load sets its own
    // transform, so they do not disturb one another.
    glyph_cache(FT_Face face, const render_settings& settings, int tenths);

    int tenths() const { return tenths_; }
    // The glyph of a Windows-1252 character (empty when FreeType cannot render it). The reference
    // stays valid until the next call.
    const glyph& get(unsigned char c);
    int advance(unsigned char c);

private:
    struct entry {
        glyph shape;
        bool kept = false; // false: the bitmap was over budget and is not stored
    };
    glyph render(unsigned char c) const;

    FT_Face face_;
    render_settings settings_;
    int tenths_;
    FT_Matrix transform_;
    std::array<std::unique_ptr<entry>, 256> entries_;
    glyph scratch_;
    std::size_t bytes_ = 0;
};

} // namespace gdi
