// The monitors of the screen, as RandR 1.5 lists them, and the one a new window belongs on: the
// primary monitor, else the one the pointer is on. A dialog is centred on that monitor's part of
// the work area, never across the seam between two monitors.
#pragma once

#include "platform/display/x11/connection.h"
#include "platform/gdi/win_types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace display::x11 {

struct monitor {
    RECT area;
    bool primary = false;
};

// The monitors of a RandR GetMonitors reply, from its first byte to its last as xcb read it. The
// server counts the monitors and each monitor's outputs; a list that runs past the reply says
// nothing (and so does a monitor of no size).
std::optional<std::vector<monitor>> monitors_value(std::span<const std::uint8_t> reply);
// The monitor a new window belongs on: the primary one, else the first that holds `pointer`, else
// nothing; each as far as it is on `screen`.
std::optional<RECT> chosen_monitor(const std::vector<monitor>& monitors, POINT pointer, const RECT& screen);

// Asks whether the server has RandR at all; the answer shares the round trip of start-up.
void ask_randr(connection& c);

} // namespace display::x11
