// Where DrawText and TextOut put each character, without drawing: the same layout steps, for those
// who must say where text lies (a screen reader's review of a label) without the context it was
// drawn on.
#pragma once

#include "platform/gdi/wingdi.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace gdi {

// One character shown: its index in the text given, and its cell (advance by line height) in the
// rectangle's coordinates.
struct placed_char {
    std::size_t index;
    RECT cell;
};

// One line shown: the index in the text where its source begins (a line left empty by a line
// break has no characters, yet begins somewhere), its box, and its characters left to right.
// Prefix marks, line breaks and the blanks a wrapped line drops are in no line.
struct placed_line {
    std::size_t begin;
    RECT box;
    std::vector<placed_char> chars;
};

// The lines DrawText(text, rect, format) draws with `font` selected (null: a new context's font).
// Empty when the font cannot be had.
std::vector<placed_line> lay_out_text(HFONT font, std::string_view text, const RECT& rect, UINT format);

// One character of a TextOut run: its index in the text and its cell (its advance along the
// baseline by the font's ascent and descent across it) turned with the run. The corners, in the
// context's coordinates with pixel edges on whole numbers, go round from the cell's start on the
// ascent side: start-top, end-top, end-bottom, start-bottom.
struct corner {
    double x;
    double y;
};
struct run_char {
    std::size_t index;
    std::array<corner, 4> corners;
};

// The characters TextOut(x, y, text) draws with `font` selected and the text alignment `align`,
// turned by the font's escapement about (x, y). Empty when the font cannot be had.
std::vector<run_char> lay_out_run(HFONT font, std::string_view text, POINT reference, UINT align);

} // namespace gdi
