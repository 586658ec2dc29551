// How a control that paints its own text tells where that text lies: whoever must say where each
// character is on the screen (a screen reader's bridge) sends the control the message registered
// under TEXT_DRAWING_MESSAGE (RegisterWindowMessage) with a text_drawing to fill in lParam, and
// lays the text out again as the control's paint does. A control answers TRUE when it filled it
// in; one that does not know the message (DefWindowProc's 0) draws as its class does, in the
// font WM_GETFONT gives. Without it a control that paints in a font of its own, while answering
// WM_GETFONT with the font it was given, would be read in a font it never draws with.
#pragma once

#include "platform/win32.h"

inline constexpr char TEXT_DRAWING_MESSAGE[] = "TextDrawing";

struct text_drawing {
    // The font selected when the text is drawn; null for the context's own.
    HFONT font;
    // FALSE: the whole text drawn by DrawText into the client area with `format`.
    // TRUE: the whole text drawn by TextOut as one run from `origin` (client coordinates), placed
    // by the text alignment `align` and turned by the font's escapement; no prefix characters.
    BOOL run;
    UINT format;
    POINT origin;
    UINT align;
};
