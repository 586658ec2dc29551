// The X11 display is built as a module of its own, opened with dlopen only when the desktop names
// an X display, so that a program on Wayland maps none of libxcb and its extensions' libraries,
// and the programs link neither display. The module reaches back into the program for the rest
// of the platform (the backend's base, the key translation, the drawing services, the key map
// trampolines); the program knows nothing of it but this entry point.
#pragma once

#include <string>

namespace display {
class backend;
}

// The backend on the X display DISPLAY names, which the caller owns and deletes; nullptr, and why
// in `error`, when there is none.
extern "C" display::backend* notice_x11_connect(std::string* error);
using notice_x11_connect_function = decltype(&notice_x11_connect);
inline constexpr const char* notice_x11_entry = "notice_x11_connect";
inline constexpr const char* notice_x11_module = "notice-x11.so";
