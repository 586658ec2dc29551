// Screen readers hear each key before the program acts on it, and may keep it for themselves (a
// reader's own commands). The accessibility bridge listens here; the window manager knows nothing
// of who listens.
#pragma once

#include "platform/display/backend.h"

#include <functional>

namespace user {

// Asked about each key press and release the window manager is about to deliver, with the
// display's event; true keeps the key from the program. One listener at a time; an empty one
// removes it.
using key_listener = std::function<bool(const display::event&)>;
void set_key_listener(key_listener listener);

} // namespace user
