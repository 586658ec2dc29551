#include "platform/display/x11/accessibility_bus.h"

#include <algorithm>

namespace display::x11 {

namespace {
// Longer than any address a launcher writes; a property this long is not one.
constexpr std::uint32_t longest_address = 4096;
} // namespace

std::optional<std::string> accessibility_bus_from_property(std::string_view value) {
    // A launcher may leave the terminator in the property.
    while (!value.empty() && value.back() == '\0') value.remove_suffix(1);
    if (value.empty() || value.size() >= longest_address) return std::nullopt;
    if (!std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 127; })) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> read_accessibility_bus(connection& c) {
    // The atom exists only once some launcher has named it: otherwise there is nothing to read.
    static constexpr char name[] = "AT_SPI_BUS";
    reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c.get(), xcb_intern_atom(c.get(), 1, sizeof name - 1, name), nullptr));
    if (!atom || atom->atom == XCB_NONE) return std::nullopt;
    reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c.get(), xcb_get_property(c.get(), 0, c.root(), atom->atom, XCB_ATOM_STRING, 0, longest_address / 4), nullptr));
    if (!r || r->format != 8 || r->bytes_after != 0) return std::nullopt;
    const std::span<const std::uint8_t> bytes = property_bytes(r.get());
    return accessibility_bus_from_property({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

} // namespace display::x11
