// Reaching a Wayland desktop from a program that does not link the Wayland display: the
// compositor's socket is connected here, and only when a compositor answers is the module opened
// (platform/display/wayland_module.h), so that an X11 start maps none of the Wayland libraries.
#pragma once

#include "platform/display/backend.h"

#include <memory>
#include <optional>
#include <string>

namespace display {

// Where the compositor's socket is for WAYLAND_DISPLAY `name` (a path of its own, or a name in
// XDG_RUNTIME_DIR `runtime_dir`), as the Wayland library finds it; nothing where there is none.
std::optional<std::string> wayland_socket_path(const char* name, const char* runtime_dir);

// The Wayland display, if WAYLAND_DISPLAY names a compositor that answers; else nothing, and why
// in `error`. `module_failed` says that a compositor answered but the module could not be loaded.
std::unique_ptr<backend> connect_wayland_module(std::string& error, bool& module_failed);

} // namespace display
