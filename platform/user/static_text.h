// How the "Static" class draws a text static: the DrawText format for its style. Public so that
// whoever must know where the text lies (a screen reader's bridge) lays it out as it is drawn.
#pragma once

#include "platform/user/winuser.h"

namespace user {

UINT static_text_format(DWORD style);

} // namespace user
