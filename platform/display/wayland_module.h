// The Wayland display is built as a module of its own, opened with dlopen only when the desktop is
// a Wayland one: its protocol glue names the Wayland libraries' data, so a program that linked it
// would map libwayland-client, libwayland-cursor and libffi on every start, X11 ones included.
// The module reaches back into the program for the rest of the platform (the backend's base, the
// key translation, the drawing services); the program knows nothing of it but this entry point.
#pragma once

#include <string>

namespace display {
class backend;
}

// Takes over `socket`, a connection to the compositor WAYLAND_DISPLAY names (or -1 to connect by
// the environment), and returns the backend on it, which the caller owns and deletes; nullptr, and
// why in `error`, when there is none.
extern "C" display::backend* notice_wayland_connect(int socket, std::string* error);
using notice_wayland_connect_function = decltype(&notice_wayland_connect);
inline constexpr const char* notice_wayland_entry = "notice_wayland_connect";
inline constexpr const char* notice_wayland_module = "notice-wayland.so";
