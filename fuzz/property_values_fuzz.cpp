// Fuzz target for the window properties other clients write and the backend reads: the root's
// size, _NET_WORKAREA, WM_STATE, _NET_WM_STATE, _NET_SUPPORTING_WM_CHECK and _NET_FRAME_EXTENTS, from any type,
// format and bytes. Every reader answers within its bounds, and values past the ones it reads
// (further desktops, empty states) change nothing it says.
//
// Input: [0] bits 0-2 choose the property's type (none, ATOM, CARDINAL, WINDOW, the WM_STATE
// atom, or the number in [1..4]); [1..4] a number, also the state asked for; [5] the format;
// [6..9], [10..13] the root's width and height; the rest, the property's bytes.
#include "fuzz/check.h"
#include "platform/display/x11/property_values.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace display::x11;

namespace {

constexpr std::size_t params = 14;
constexpr std::uint32_t wm_state_atom = 0x1F0; // interned at run time; any number will do

std::uint32_t u32_at(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && inner.left < inner.right && inner.top < inner.bottom;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < params) return 0;
    const std::uint32_t number = u32_at(data + 1);
    const std::uint32_t types[] = {0, atom_type, cardinal_type, window_type, wm_state_atom, number, number, number};
    const std::vector<std::uint8_t> bytes(data + params, data + size);
    const property_value p{types[data[0] & 7], data[5], bytes};

    const RECT screen = screen_from_size(u32_at(data + 6), u32_at(data + 10));
    FUZZ_CHECK(screen.left == 0 && screen.top == 0 && screen.right >= 1 && screen.bottom >= 1 &&
               screen.right <= largest_coordinate && screen.bottom <= largest_coordinate);

    // Any bytes at all, whole values or not, are read within bounds.
    const auto area = work_area_value(p, screen);
    FUZZ_CHECK(!area || within(*area, screen));
    FUZZ_CHECK(!net_wm_state_has(p, number) || number != 0);
    const auto check_window = supporting_wm_check_value(p);
    FUZZ_CHECK(!check_window || *check_window != 0);
    wm_state_iconic(p, wm_state_atom);
    if (const auto e = frame_extents_value(p))
        FUZZ_CHECK(e->left >= 0 && e->right >= 0 && e->top >= 0 && e->bottom >= 0 && e->left <= largest_coordinate &&
                   e->right <= largest_coordinate && e->top <= largest_coordinate && e->bottom <= largest_coordinate);

    // Each reader takes the first value (or desktop) it needs: more values after it, even empty
    // ones, change nothing it says.
    const std::size_t whole = bytes.size() / 4 * 4;
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole));
    std::vector<std::uint8_t> longer(cut);
    longer.insert(longer.end(), 16, 0);
    const property_value given{p.type, p.format, cut}, more{p.type, p.format, longer};
    const auto given_area = work_area_value(given, screen), longer_area = work_area_value(more, screen);
    FUZZ_CHECK(longer_area.has_value() == given_area.has_value());
    FUZZ_CHECK(!given_area || (longer_area->left == given_area->left && longer_area->top == given_area->top &&
                               longer_area->right == given_area->right && longer_area->bottom == given_area->bottom));
    FUZZ_CHECK(wm_state_iconic(more, wm_state_atom) == wm_state_iconic(given, wm_state_atom));
    FUZZ_CHECK(net_wm_state_has(more, number) == net_wm_state_has(given, number));
    FUZZ_CHECK(supporting_wm_check_value(more) == supporting_wm_check_value(given));
    return 0;
}
