/*
 * Renders Windows-1252 characters through FreeType into 8-bit coverage bitmaps, one cache per
 * angle. The constructor fixes a single transform (the slant, then the rotation). get renders each
 * character on first request and stores it while the per-cache byte budget allows. advance answers
 * from any existing entry, so widths rarely cost a second render.
 */
#include "platform/gdi/glyph_cache.h"

#include "platform/gdi/code_page.h"

#include FT_GLYPH_H
#include FT_SYNTHESIS_H
#include FT_TRIGONOMETRY_H

#include <cstring>

namespace gdi {

namespace {

// Counter-clockwise on screen is counter-clockwise in FreeType's y-up space as well, because
// the bitmap rows flip both. Right angles are exact so that turned text stays on whole pixels.
FT_Matrix rotation(int tenths) {
    FT_Fixed c, s;
    switch (tenths) {
    case 0: c = 0x10000, s = 0; break;
    case 900: c = 0, s = 0x10000; break;
    case 1800: c = -0x10000, s = 0; break;
    case 2700: c = 0, s = -0x10000; break;
    default: {
        FT_Vector v;
        // FT_Angle is degrees in 16.16, so 450 tenths gives 45 << 16.
        FT_Vector_Unit(&v, static_cast<FT_Angle>(tenths) * 0x10000 / 10);
        c = v.x, s = v.y;
    }
    }
    // FT_Matrix is {xx, xy, yx, yy}, so this is [c −s; s c]. For 900 that is {0, −1, 1, 0} in
    // 16.16.
    return {c, -s, s, c};
}

void copy_bitmap(const FT_Bitmap& b, glyph& g) {
    g.width = static_cast<int>(b.width);
    g.height = static_cast<int>(b.rows);
    g.coverage.assign(static_cast<std::size_t>(g.width) * g.height, 0);
    const int pitch = b.pitch < 0 ? -b.pitch : b.pitch;
    for (int y = 0; y < g.height; ++y) {
        // A negative pitch means rows are stored bottom-up, so output row y reads source row
        // height−1−y.
        const unsigned char* src = b.buffer + static_cast<std::ptrdiff_t>(b.pitch < 0 ? g.height - 1 - y : y) * pitch;
        std::uint8_t* dst = g.coverage.data() + static_cast<std::size_t>(y) * g.width;
        if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
            // Mono rows pack one bit per pixel, most significant bit first.
            for (int x = 0; x < g.width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
            if (b.num_grays == 256) {
                std::memcpy(dst, src, static_cast<std::size_t>(g.width));
            } else {
                // This scales levels to 0..255, so 16 grays gives top 15 and value 15 becomes 255.
                // The guard stops a division by zero.
                const unsigned top = b.num_grays > 1 ? b.num_grays - 1u : 1u;
                for (int x = 0; x < g.width; ++x) dst[x] = static_cast<std::uint8_t>(src[x] * 255u / top);
            }
        }
    }
}

} // namespace

glyph_cache::glyph_cache(FT_Face face, const render_settings& settings, int tenths)
    : face_(face), settings_(settings), tenths_(tenths), transform_(rotation(tenths)) {
    if (settings_.slant) {
        FT_Matrix m = settings_.slant_matrix;
        // FT_Matrix_Multiply sets its second argument to first×second, so m becomes
        // rotation×slant.
        FT_Matrix_Multiply(&transform_, &m); // slant first, then turn
        transform_ = m;
    }
}

glyph glyph_cache::render(unsigned char c) const {
    glyph g;
    // The transform is set before each load because other caches on the shared face change it.
    FT_Set_Transform(face_, const_cast<FT_Matrix*>(&transform_), nullptr);
    const FT_UInt index = FT_Get_Char_Index(face_, cp1252_to_unicode(c));
    if (FT_Load_Glyph(face_, index, settings_.load_flags) != 0) return g;
    FT_GlyphSlot slot = face_->glyph;
    if (settings_.embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(slot);
    // Advances are 26.6, so +32 rounds: 672 (10.5 px) becomes 11.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, settings_.mode) != 0) return g;
    copy_bitmap(slot->bitmap, g);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    return g;
}

const glyph& glyph_cache::get(unsigned char c) {
    std::unique_ptr<entry>& e = entries_[c];
    if (e && e->kept) return e->shape;
    if (e) {
        scratch_ = render(c);
        return scratch_;
    }
    e = std::make_unique<entry>();
    e->shape = render(c);
    const std::size_t size = e->shape.coverage.size();
    if (bytes_ + size <= byte_budget) {
        bytes_ += size;
        e->kept = true;
        return e->shape;
    }
    // Only the advance stays in the entry, so advance() never renders this character again.
    scratch_ = std::move(e->shape);
    e->shape = glyph{};
    e->shape.advance = scratch_.advance;
    return scratch_;
}

int glyph_cache::advance(unsigned char c) {
    if (const auto& e = entries_[c]) return e->shape.advance;
    return get(c).advance;
}

} // namespace gdi
