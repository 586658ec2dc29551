// Drawing one run of narrow text along a baseline: the opaque cell box, the glyphs, underline
// and strike-out, at any angle. TextOut and DrawText both come down to this.
#pragma once

#include "platform/gdi/canvas.h"
#include "platform/gdi/font_instance.h"

#include <optional>
#include <string_view>

namespace gdi {

struct run_paint {
    pixel ink;
    std::optional<pixel> background; // the cell box is filled with this first (OPAQUE mode)
    bool underline = false;
    bool strikeout = false;
};

// Baseline start in surface coordinates; fractional only for turned text, whose alignment
// offsets need not fall on whole pixels.
struct baseline_point {
    double x;
    double y;
};

// Unit steps along a baseline turned by `tenths` of a degree counter-clockwise, and across it
// towards the descenders, in surface coordinates (y downwards).
struct direction {
    double along_x, along_y;
    double down_x, down_y;
};
direction turned(int tenths);

// Draws `text` from `origin` along the baseline turned by `tenths` (0 <= tenths < 3600). Nothing
// is drawn outside `limit` (surface coordinates) or the canvas' visible area.
void draw_run(const canvas& c, const font_instance& font, std::string_view text, baseline_point origin, int tenths,
              const run_paint& paint, const RECT& limit);

// Fills `r` (surface coordinates) with `color`, within `limit`.
void fill_within(const canvas& c, const RECT& r, pixel color, const RECT& limit);

} // namespace gdi
