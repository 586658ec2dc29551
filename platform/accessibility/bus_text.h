// Text for the bus: valid UTF-8 (a byte that is not becomes U+FFFD), without NULs. libdbus refuses
// anything else, and window texts and the program's name come from outside (a template, the file
// system) in any bytes at all.
#pragma once

#include <string>
#include <string_view>

namespace accessibility {

std::string bus_text(std::string_view text);

} // namespace accessibility
