// The ICCCM properties as their bytes: what a window manager reads is the layout, word by word.
#include "platform/display/x11/window_properties.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using display::window_traits;
using display::x11::frame_extents;
using display::x11::size_hints;

// The WM_NORMAL_HINTS flag bits the rows expect: USPosition, USSize, PPosition, PMinSize, PMaxSize
// and PWinGravity, as ICCCM numbers them.
constexpr std::uint32_t us_position = 1, us_size = 2, p_position = 4, p_min = 16, p_max = 32, p_gravity = 512;
// The X11 window gravities NorthWest and Static, the last of the eighteen words.
constexpr std::uint32_t north_west = 1, static_gravity = 10;

// Each traits rectangle is left, top, right and bottom, so {100, 50, 550, 334} is 450 by 284. The
// frame extents are left, right, top and bottom: {4, 4, 24, 4} moves the place to 100 - 4 = 96 and
// 50 - 24 = 26.
TEST(WindowProperties, SizeHintsAreTheIcccmWords) {
    struct row {
        const char* what;
        window_traits traits;
        std::optional<frame_extents> framed;
        // The eighteen CARD32s of WM_SIZE_HINTS in order: flags, x, y, width, height, minimum,
        // maximum, increments, the two aspects, base size and gravity.
        std::array<std::uint32_t, 18> words;
    };
    // Every row carries these four flags. Only the two true traits add the minimum and maximum
    // flags.
    const std::uint32_t placed = us_position | p_position | us_size | p_gravity;
    // An INT32 goes on the wire as its two's-complement word, so -20 becomes 0xFFFFFFEC.
    const auto minus = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    // clang-format off
    const row rows[] = {
        {"a fixed dialog, not framed yet: its own place, its size as both limits",
         {{100, 50, 550, 334}, "", true, true}, std::nullopt,
         {placed | p_min | p_max, 100, 50, 450, 284, 450, 284, 450, 284, 0, 0, 0, 0, 0, 0, 0, 0, static_gravity}},
        {"a resizable window has no limits",
         {{100, 50, 550, 334}, "", false, false}, std::nullopt,
         {placed, 100, 50, 450, 284, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_gravity}},
        {"framed: the frame's place, north-west gravity",
         {{100, 50, 550, 334}, "", true, true}, frame_extents{4, 4, 24, 4},
         {placed | p_min | p_max, 96, 26, 450, 284, 450, 284, 450, 284, 0, 0, 0, 0, 0, 0, 0, 0, north_west}},
        {"a place left of and above the screen is a negative INT32",
         {{-20, -3, 80, 97}, "", false, false}, std::nullopt,
         {placed, minus(-20), minus(-3), 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_gravity}},
        {"sides of none or past what the protocol says are 1 and 32767",
         {{0, 0, 0, 70000}, "", true, true}, std::nullopt,
         {placed | p_min | p_max, 0, 0, 1, 32767, 1, 32767, 1, 32767, 0, 0, 0, 0, 0, 0, 0, 0, static_gravity}},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // A row without a frame passes a null pointer, which is the case that gives static
        // gravity.
        EXPECT_EQ(size_hints(r.traits, r.framed ? &*r.framed : nullptr), r.words);
    }
}

TEST(WindowProperties, WmHintsAskForTheKeyboardAndANormalStart) {
    // flags InputHint | StateHint, input True, NormalState, then icons and group unset.
    const std::array<std::uint32_t, 9> words{3, 1, 1, 0, 0, 0, 0, 0, 0};
    // The nine words are flags, input, initial state, icon pixmap, icon window, icon x and y, icon
    // mask and window group.
    EXPECT_EQ(display::x11::wm_hints(), words);
}

} // namespace
