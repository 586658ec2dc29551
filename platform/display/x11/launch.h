// The desktop's launch of the program, as freedesktop's startup notification passes it: a launcher
// that shows a busy launch until the program's window is up names the launch in
// DESKTOP_STARTUP_ID, by custom ending in _TIME<n>, the server time of the user's action that
// started it. The first window carries the launch's name and the user's time, and ends the launch
// once it is mapped; the window manager weighs that time when it decides whether the new window
// takes the focus.
#pragma once

#include "platform/display/x11/connection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace display::x11 {

struct launch {
    std::string id; // empty: not started by a launcher that waits
    std::optional<std::uint32_t> user_time;
};

// What a launch id says. The environment is anyone's to write: an id that is not printable UTF-8
// text of a launcher's length names no launch.
launch launch_from_id(std::string_view id);
// Reads DESKTOP_STARTUP_ID and takes it out of the environment, so that the programs this one
// starts (a link's opener) do not end or claim a launch that is not theirs.
launch take_launch();

// The message that ends the launch: `remove: ID=...`, the id quoted where it must be.
std::string remove_message(std::string_view id);

// Marks a window as the launch's before it is mapped: _NET_STARTUP_ID, and _NET_WM_USER_TIME
// when the launch says the user's time.
void mark_launch_window(connection& c, xcb_window_t w, const launch& l);
// Says the launch is over, to every client listening on the root (the launcher among them), in
// the convention's pieces of 20 bytes; `from` is a window of ours that names the sender.
void end_launch(connection& c, xcb_window_t from, const launch& l);

} // namespace display::x11
