#include "platform/display/desktop_display.h"

#include "platform/display/wayland_loader.h"
#include "platform/display/x11/x11_display.h"

#include <cstdio>
#include <cstdlib>

namespace display {

bool install_desktop_display() {
    std::string error;
    bool module_failed = false;
    std::unique_ptr<backend> shown = connect_wayland_module(error, module_failed);
    // A compositor answered but its display cannot be loaded: said, then X11 as without one, and
    // without X11 the line that says so.
    if (module_failed) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
    const char* x_display = std::getenv("DISPLAY");
    // A Wayland desktop that also runs Xwayland sets both: the native display is the better one.
    // A WAYLAND_DISPLAY left over from a compositor that is gone falls back to X11 when there is
    // one, and is said when there is not.
    const bool wayland_named = std::getenv("WAYLAND_DISPLAY") != nullptr && *std::getenv("WAYLAND_DISPLAY") != '\0';
    if (!shown && (!wayland_named || module_failed || (x_display != nullptr && *x_display != '\0')))
        shown = connect_x11(error);
    if (!shown) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return false;
    }
    install(std::move(shown));
    return true;
}

} // namespace display
