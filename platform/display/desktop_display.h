// Which display a program is shown on: Wayland where WAYLAND_DISPLAY names a compositor that
// answers, otherwise X11 by DISPLAY.
#pragma once

namespace display {

// Connects to the desktop's display and installs it as the backend; when there is none, says why
// in one line on stderr and returns false.
bool install_desktop_display();

} // namespace display
