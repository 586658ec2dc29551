// Where the desktop's accessibility bus is, as the desktop announces it on the display: the
// address its bus launcher leaves on the root window (AT_SPI_BUS).
#pragma once

#include "platform/display/x11/connection.h"

#include <optional>
#include <string>

namespace display::x11 {

// The address, or nothing when the display names none (most test servers). A round trip or two;
// asked once, after the first frame.
std::optional<std::string> read_accessibility_bus(connection& c);

// The address from the property's bytes: one line, printable, no longer than an address needs.
std::optional<std::string> accessibility_bus_from_property(std::string_view value);

} // namespace display::x11
