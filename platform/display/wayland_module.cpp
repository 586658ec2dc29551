/*
 * The module's one entry point: connect_wayland's backend, released to a caller that owns it.
 */
#include "platform/display/wayland_module.h"

#include "platform/display/wayland/wayland_display.h"

extern "C" [[gnu::visibility("default")]] display::backend* notice_wayland_connect(int socket, std::string* error) {
    return display::connect_wayland(*error, socket).release();
}
