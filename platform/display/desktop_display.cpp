#include "platform/display/desktop_display.h"

#include "platform/display/wayland/wayland_display.h"
#include "platform/display/x11/x11_display.h"

#include <cstdio>
#include <cstdlib>

namespace display {

bool install_desktop_display() {
    std::string error;
    std::unique_ptr<backend> shown = connect_wayland(error);
    const char* x_display = std::getenv("DISPLAY");
    // A Wayland desktop that also runs Xwayland sets both: the native display is the better one.
    // A WAYLAND_DISPLAY left over from a compositor that is gone falls back to X11 when there is
    // one, and is said when there is not.
    const bool wayland_named = std::getenv("WAYLAND_DISPLAY") != nullptr && *std::getenv("WAYLAND_DISPLAY") != '\0';
    if (!shown && (!wayland_named || (x_display != nullptr && *x_display != '\0'))) shown = connect_x11(error);
    if (!shown) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return false;
    }
    install(std::move(shown));
    return true;
}

} // namespace display
