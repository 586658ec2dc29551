// The stock objects: pens, brushes, fonts and the 1 x 1 bitmap a new memory context starts with.
// They live for the whole process, are never counted as live objects and cannot be deleted.
#pragma once

#include "platform/gdi/wingdi.h"

namespace gdi {

HGDIOBJ stock_object(int index);
HBITMAP default_bitmap();

} // namespace gdi
