// Where a window's text lies on the screen, character by character, as its control draws it: laid
// out again by the drawing services' own layout steps with the font, the path (DrawText in the
// client area, or one turned TextOut run) and the format the control says it draws with (the text
// drawing message), else with WM_GETFONT's font and its class's format, so that a reader's review
// of a line or the mouse over a word finds what the eye finds.
#pragma once

#include "platform/accessibility/accessible.h"
#include "platform/gdi/text_layout.h"
#include "platform/text_drawing.h"

#include <array>

#include <cstdint>
#include <optional>
#include <vector>

namespace accessibility {

struct text_geometry {
    // One per character of text_of(), on the screen. A character that is not drawn (a line feed,
    // the blanks where a line wraps) has an empty cell where the line before it ends.
    std::vector<extents> cells;
    // Where each shown line ends: the offset the next one starts at, and the text's length last.
    std::vector<std::int32_t> line_ends;
    // Text drawn turned: each character's turned cell on the screen, whose box is its cell above.
    std::vector<std::array<gdi::corner, 4>> turned;
};

// How the window draws its text: as it answers the text drawing message, else as the platform's
// own controls draw theirs, in the font WM_GETFONT gives.
text_drawing drawing_of(HWND hwnd);

// The text's geometry; nothing for a window without text.
std::optional<text_geometry> text_geometry_of(HWND hwnd);

// Where the given coordinates have their origin, on the screen.
POINT origin_on_screen(HWND hwnd, coords kind);

// The smallest box around the cells [from, to), in the given coordinates; from == to gives the
// empty box where that character starts. The caller keeps 0 <= from <= to <= length.
extents range_box(HWND hwnd, const text_geometry& g, std::int32_t from, std::int32_t to, coords kind);
// The character whose cell holds the point (in the given coordinates); -1 where there is none.
std::int32_t offset_at(HWND hwnd, const text_geometry& g, std::int32_t x, std::int32_t y, coords kind);

} // namespace accessibility
