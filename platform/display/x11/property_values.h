// What the properties other clients set mean to us, read from their raw form: the type, format
// and bytes of a GetProperty reply. The window manager, or any client at all, may write anything
// into them, so each reader checks what it is given and says "nothing" rather than trust it.
// They are pure functions of those bytes, for tests and fuzzing alike.
#pragma once

#include "platform/gdi/win_types.h"

#include <cstdint>
#include <optional>
#include <span>

namespace display::x11 {

struct property_value {
    std::uint32_t type = 0;  // an atom; 0 when the property is not set
    std::uint8_t format = 0; // 8, 16 or 32 bits a value, as the server says
    std::span<const std::uint8_t> bytes;
};

// The atoms of the predefined types.
inline constexpr std::uint32_t atom_type = 4;     // ATOM
inline constexpr std::uint32_t cardinal_type = 6; // CARDINAL
inline constexpr std::uint32_t window_type = 33;  // WINDOW

// The most a coordinate or size on an X screen can be: positions are 16-bit signed.
inline constexpr LONG largest_coordinate = 32767;

// The root's size as its geometry gives it, within what coordinates can reach (at least 1 x 1).
RECT screen_from_size(std::uint32_t width, std::uint32_t height);
// _NET_WORKAREA (CARDINAL x, y, width, height per desktop): the first desktop's, cut to
// `screen`; nothing when it is malformed or leaves nothing of the screen.
std::optional<RECT> work_area_value(const property_value& p, const RECT& screen);
// WM_STATE (of type WM_STATE, whose atom is given): whether the window manager keeps the window
// iconic. Anything malformed says it does not.
bool wm_state_iconic(const property_value& p, std::uint32_t wm_state_atom);
// _NET_WM_STATE (ATOM list): whether it holds `state`.
bool net_wm_state_has(const property_value& p, std::uint32_t state);
// A WINDOW property (_NET_SUPPORTING_WM_CHECK, _NET_ACTIVE_WINDOW): the window it names; nothing
// when unset, None or malformed.
std::optional<std::uint32_t> window_value(const property_value& p);

// How far a window manager's frame reaches past the window on each side.
struct frame_extents {
    LONG left = 0, right = 0, top = 0, bottom = 0;
};
// _NET_FRAME_EXTENTS (CARDINAL left, right, top, bottom): each within what coordinates can
// reach; nothing when unset or malformed.
std::optional<frame_extents> frame_extents_value(const property_value& p);
inline std::optional<std::uint32_t> supporting_wm_check_value(const property_value& p) { return window_value(p); }

} // namespace display::x11
