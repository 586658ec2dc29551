// The stock objects: pens, brushes, fonts and the 1 x 1 bitmap a new memory context starts with.
// They live for the whole process, are never counted as live objects and cannot be deleted.
#pragma once

#include "platform/gdi/wingdi.h"

namespace gdi {

HGDIOBJ stock_object(int index);
HBITMAP default_bitmap();

// A brush that lives as long as the process, like a stock object, for the system colour brushes.
HBRUSH create_permanent_brush(COLORREF colour);
// Gives such a brush a new colour: the system colour brushes follow the system colours.
void recolour_permanent_brush(HBRUSH brush, COLORREF colour);

} // namespace gdi
