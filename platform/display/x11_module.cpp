/*
 * Exports the module's one entry point, handing the caller an owned X11 backend.
 */
#include "platform/display/x11_module.h"

#include "platform/display/x11/x11_display.h"

extern "C" [[gnu::visibility("default")]] display::backend* notice_x11_connect(std::string* error) {
    return display::connect_x11(*error).release();
}
