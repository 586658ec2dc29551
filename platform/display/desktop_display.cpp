#include "platform/display/desktop_display.h"

#include "platform/display/module_loader.h"
#include "platform/display/wayland_loader.h"
#include "platform/display/x11_module.h"

#include <cstdio>
#include <cstdlib>

namespace display {

namespace {

// The X11 display, if DISPLAY names one; the module is opened only then, so that a start without
// any display says so as it always has, without loading anything.
std::unique_ptr<backend> connect_x11_module(std::string& error) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        error = "no X display: DISPLAY is not set";
        return nullptr;
    }
    std::string why;
    auto entry =
        reinterpret_cast<notice_x11_connect_function>(open_module_entry(notice_x11_module, notice_x11_entry, why));
    if (entry == nullptr) {
        error = "cannot load the X11 display: " + why;
        return nullptr;
    }
    return std::unique_ptr<backend>(entry(&error));
}

} // namespace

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
        shown = connect_x11_module(error);
    if (!shown) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return false;
    }
    install(std::move(shown));
    return true;
}

} // namespace display
