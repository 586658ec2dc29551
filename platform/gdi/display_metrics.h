// Facts about the screen that the drawing services need: its resolution in dots per inch, which
// turns point sizes into pixels, and how the desktop wants text smoothed. The display backend
// sets both; until it does, 96 DPI and the smoothing below.
#pragma once

#include <compare>

namespace gdi {

int display_dpi();
// Also rescales the stock fonts whose size is given in points.
void set_display_dpi(int dpi);

// Font smoothing is one setting for the whole desktop, as on the platform itself. Without word
// from the desktop: grey-scale anti-aliasing with light hinting.
enum class hint_style { none, slight, medium, full };
struct font_smoothing {
    bool antialias = true;
    bool hinting = true;
    hint_style hints = hint_style::slight;
    bool autohint = false;
    auto operator<=>(const font_smoothing&) const = default;
};

const font_smoothing& display_font_smoothing();
// Fonts resolved afterwards follow the new setting; the glyphs of fonts already selected stay.
void set_display_font_smoothing(const font_smoothing& smoothing);

} // namespace gdi
