// Fuzz target for the desktop's resource database as RESOURCE_MANAGER hands it over: any text is
// read into a DPI within reason and a font smoothing, and a line naming some other program's
// resource, put in front, changes nothing.
#include "fuzz/check.h"
#include "platform/display/x11/desktop.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using display::x11::parse_desktop_resources;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = parse_desktop_resources(text);
    FUZZ_CHECK(read.dpi >= 24 && read.dpi <= 960);
    const auto behind = parse_desktop_resources("XTerm*faceName:\tMonospace\n" + std::string(text));
    FUZZ_CHECK(behind.dpi == read.dpi && behind.smoothing == read.smoothing);
    return 0;
}
