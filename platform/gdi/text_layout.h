// Where DrawText puts each character, without drawing: the same layout step, for those who must
// say where text lies (a screen reader's review of a label) without the context it was drawn on.
#pragma once

#include "platform/gdi/wingdi.h"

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

} // namespace gdi
