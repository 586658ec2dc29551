/*
 * Each reader checks the property with count32, which gives the number of whole 32-bit items only
 * for the expected type and format 32, and then reads items by index with value32 and bounds what
 * it returns.
 */
#include "platform/display/x11/property_values.h"

#include <algorithm>
#include <cstring>

namespace display::x11 {

namespace {

// The 32-bit values of a format-32 property of `type` (in the client's byte order, as the
// server sends them); none when the property is of another type or format.
std::size_t count32(const property_value& p, std::uint32_t type) {
    // A trailing partial item is dropped: 10 bytes give 2 values.
    return p.type == type && p.format == 32 ? p.bytes.size() / 4 : 0;
}

std::uint32_t value32(const property_value& p, std::size_t i) {
    std::uint32_t v;
    // The span's bytes need not be 4-byte aligned, so the value is copied out rather than read
    // through a cast.
    std::memcpy(&v, p.bytes.data() + 4 * i, 4);
    return v;
}

} // namespace

RECT screen_from_size(std::uint32_t width, std::uint32_t height) {
    // A width of 0 becomes 1 and 40000 becomes 32767.
    return {0, 0, static_cast<LONG>(std::clamp<std::uint32_t>(width, 1, largest_coordinate)),
            static_cast<LONG>(std::clamp<std::uint32_t>(height, 1, largest_coordinate))};
}

std::optional<RECT> work_area_value(const property_value& p, const RECT& screen) {
    if (count32(p, cardinal_type) < 4) return std::nullopt;
    // Unsigned and summed in 64 bits: no value can wrap around.
    const std::int64_t x = value32(p, 0), y = value32(p, 1);
    // With x = 100 and width 0xFFFFFFFF, right is 4294967395 with no wrap, and the min below cuts
    // it to screen.right.
    const std::int64_t right = x + value32(p, 2), bottom = y + value32(p, 3);
    const std::int64_t left = std::max<std::int64_t>(x, screen.left), top = std::max<std::int64_t>(y, screen.top);
    const std::int64_t r = std::min<std::int64_t>(right, screen.right),
                       b = std::min<std::int64_t>(bottom, screen.bottom);
    // The area lies wholly outside the screen, or is empty once cut.
    if (left >= r || top >= b) return std::nullopt;
    return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(r), static_cast<LONG>(b)};
}

bool wm_state_iconic(const property_value& p, std::uint32_t wm_state_atom) {
    constexpr std::uint32_t iconic_state = 3;
    // A zero atom would match an unset property, whose type is 0, so it is refused.
    return wm_state_atom != 0 && count32(p, wm_state_atom) >= 1 && value32(p, 0) == iconic_state;
}

bool net_wm_state_has(const property_value& p, std::uint32_t state) {
    const std::size_t n = count32(p, atom_type);
    for (std::size_t i = 0; i < n; ++i)
        if (value32(p, i) == state) return state != 0;
    return false;
}

std::optional<std::uint32_t> window_value(const property_value& p) {
    // None (0) names no window.
    if (count32(p, window_type) < 1 || value32(p, 0) == 0) return std::nullopt;
    return value32(p, 0);
}

std::optional<frame_extents> frame_extents_value(const property_value& p) {
    if (count32(p, cardinal_type) < 4) return std::nullopt;
    const auto side = [&](std::size_t i) {
        return static_cast<LONG>(std::min<std::uint32_t>(value32(p, i), largest_coordinate));
    };
    return frame_extents{side(0), side(1), side(2), side(3)};
}

} // namespace display::x11
