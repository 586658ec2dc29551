#include "platform/gdi/font_instance.h"

namespace gdi {

std::shared_ptr<freetype_library> freetype_library::get() {
    // Weak, so that the library goes with the last face instead of at an arbitrary point of exit.
    static std::weak_ptr<freetype_library> current;
    if (auto live = current.lock()) return live;
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return nullptr;
    std::shared_ptr<freetype_library> made(new freetype_library(l));
    current = made;
    return made;
}

freetype_library::~freetype_library() { FT_Done_FreeType(library_); }

font_instance::font_instance(std::shared_ptr<freetype_library> lib, face_handle f, const render_settings& s,
                             const TEXTMETRIC& m, stroke under, stroke strike)
    : library(std::move(lib)), face(std::move(f)), settings(s), metrics(m), underline(under), strikeout(strike),
      upright_(face.get(), settings, 0) {}

glyph_cache& font_instance::glyphs(int tenths) const {
    // A handful of angles is all any caller turns text by; older angles give way to newer.
    constexpr std::size_t kept_angles = 4;
    if (tenths == 0) return upright_;
    for (auto it = turned_.begin(); it != turned_.end(); ++it) {
        if (it->tenths() != tenths) continue;
        turned_.splice(turned_.begin(), turned_, it);
        return turned_.front();
    }
    turned_.emplace_front(face.get(), settings, tenths);
    if (turned_.size() > kept_angles) turned_.pop_back();
    return turned_.front();
}

int font_instance::width(std::string_view text) const {
    int total = 0;
    for (const char ch : text) total += upright_.advance(static_cast<unsigned char>(ch));
    return total;
}

} // namespace gdi
