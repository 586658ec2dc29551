/*
 * Reads the window manager's count of windows that still exist.
 */
#include "tests/support/headless.h"

#include "platform/user/window.h"

namespace test {

std::size_t headless::live_windows() { return user::live_window_count(); }

} // namespace test
