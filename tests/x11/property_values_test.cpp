// The readers of other clients' properties, fed what a careless or hostile client may write:
// wrong types and formats, short and ragged values, sizes that wrap around 32 bits.
#include "platform/display/x11/property_values.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace display::x11;

// A property of `type` and `format` holding `values` as 32-bit words, cut to `bytes` bytes when
// given.
class raw {
public:
    // Each value is laid down as a 4-byte word in the host's byte order, and the bytes are then
    // cut to `bytes`; for example, {0, 0, 100, 100} with 15 keeps 15 of 16 bytes, leaving the
    // fourth word ragged.
    raw(std::uint32_t type, std::uint8_t format, const std::vector<std::uint32_t>& values, std::size_t bytes = SIZE_MAX)
        : type_(type), format_(format), bytes_(values.size() * 4) {
        // The guard keeps memcpy from being handed an empty vector's data pointer, which may be
        // null and is undefined even for zero bytes.
        if (!values.empty()) std::memcpy(bytes_.data(), values.data(), bytes_.size());
        // A `bytes` at or past the full size leaves every word whole.
        bytes_.resize(std::min(bytes, bytes_.size()));
    }
    property_value get() const { return {type_, format_, bytes_}; }

private:
    std::uint32_t type_;
    std::uint8_t format_;
    std::vector<std::uint8_t> bytes_;
};

// RECT has no equality operator, so the four edges are compared one by one.
bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The property holds x, y, width and height, while the expected RECT holds edges. For example,
// {100, 40, 700, 500} gives right 100 + 700 = 800 and bottom 40 + 500 = 540, and {1000, 700, 100,
// 100} has its right and bottom, 1100 and 800, cut to 1024 and 768.
TEST(PropertyValues, TheWorkAreaIsTheFirstDesktopsCutToTheScreen) {
    const RECT screen{0, 0, 1024, 768};
    const struct {
        const char* what;
        raw p;
        std::optional<RECT> area;
    } cases[] = {
        {"as a window manager writes it", {cardinal_type, 32, {100, 40, 700, 500}}, RECT{100, 40, 800, 540}},
        {"one area per desktop", {cardinal_type, 32, {0, 0, 1024, 700, 5, 5, 10, 10}}, RECT{0, 0, 1024, 700}},
        {"one pixel", {cardinal_type, 32, {10, 10, 1, 1}}, RECT{10, 10, 11, 11}},
        {"partly off the screen", {cardinal_type, 32, {1000, 700, 100, 100}}, RECT{1000, 700, 1024, 768}},
        {"larger than any screen", {cardinal_type, 32, {0, 0, 0xFFFFFFFF, 0xFFFFFFFF}}, RECT{0, 0, 1024, 768}},
        {"beyond the screen, right past INT_MAX", {cardinal_type, 32, {2147483632, 0, 16, 16}}, std::nullopt},
        {"wrapping around 32 bits", {cardinal_type, 32, {0xFFFFFFF0, 0xFFFFFFF0, 0x20, 0x20}}, std::nullopt},
        {"no width", {cardinal_type, 32, {10, 10, 0, 100}}, std::nullopt},
        {"no height", {cardinal_type, 32, {10, 10, 100, 0}}, std::nullopt},
        {"three values", {cardinal_type, 32, {0, 0, 100}}, std::nullopt},
        {"a ragged fourth value", {cardinal_type, 32, {0, 0, 100, 100}, 15}, std::nullopt},
        {"16-bit format", {cardinal_type, 16, {0, 0, 100, 100}}, std::nullopt},
        {"8-bit format", {cardinal_type, 8, {0, 0, 100, 100}}, std::nullopt},
        {"another type", {atom_type, 32, {0, 0, 100, 100}}, std::nullopt},
        {"not set", {0, 0, {}}, std::nullopt},
    };
    // The cases that wrap test unsigned sums. 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would
    // look like a place on the screen, and 2147483632 + 16 is one past INT_MAX.
    for (const auto& c : cases) {
        const auto area = work_area_value(c.p.get(), screen);
        // ASSERT stops the loop on a mismatch, so the next line never dereferences an empty
        // expected area.
        ASSERT_EQ(area.has_value(), c.area.has_value()) << c.what;
        EXPECT_TRUE(!area || same(*area, *c.area)) << c.what;
    }
}

// Sizes are kept to between 1 and 32767, so a zero size gives a one-pixel screen and 65535 by
// 40000 gives 32767 by 32767.
TEST(PropertyValues, TheScreenIsWithinWhatCoordinatesReach) {
    EXPECT_TRUE(same(screen_from_size(1024, 768), {0, 0, 1024, 768}));
    EXPECT_TRUE(same(screen_from_size(0, 0), {0, 0, 1, 1}));
    EXPECT_TRUE(same(screen_from_size(65535, 40000), {0, 0, 32767, 32767}));
}

TEST(PropertyValues, WindowStatesAreReadOnlyFromWellFormedValues) {
    // These atom numbers are arbitrary; the readers are handed the atom to match instead of
    // looking it up.
    constexpr std::uint32_t wm_state = 300, hidden = 200, modal = 201;
    const struct {
        const char* what;
        raw p;
        bool iconic;
    } wm_states[] = {
        {"iconic", {wm_state, 32, {3, 0}}, true},
        {"iconic, no icon window", {wm_state, 32, {3}}, true},
        {"normal", {wm_state, 32, {1, 0}}, false},
        {"withdrawn", {wm_state, 32, {0, 0}}, false},
        {"another type", {cardinal_type, 32, {3, 0}}, false},
        {"8-bit format", {wm_state, 8, {3, 0}}, false},
        {"three bytes", {wm_state, 32, {3}, 3}, false},
        {"not set", {0, 0, {}}, false},
    };
    // A state of 3 counts as iconic, and the icon window after it may be absent. A first word cut
    // to three bytes counts as not iconic.
    for (const auto& c : wm_states) EXPECT_EQ(wm_state_iconic(c.p.get(), wm_state), c.iconic) << c.what;

    const struct {
        const char* what;
        raw p;
        bool has_hidden;
    } net_states[] = {
        {"hidden among others", {atom_type, 32, {modal, hidden}}, true},
        {"not hidden", {atom_type, 32, {modal}}, false},
        {"empty", {atom_type, 32, {}}, false},
        {"a ragged value after it", {atom_type, 32, {hidden, hidden}, 7}, true},
        {"hidden only in the ragged end", {atom_type, 32, {modal, hidden}, 7}, false},
        {"another type", {cardinal_type, 32, {hidden}}, false},
        {"16-bit format", {atom_type, 16, {hidden}}, false},
    };
    // With 7 bytes, only the first word is whole, and the 3 ragged bytes after it are ignored. So
    // a hidden atom there is not found.
    for (const auto& c : net_states) EXPECT_EQ(net_wm_state_has(c.p.get(), hidden), c.has_hidden) << c.what;
    const raw zero{atom_type, 32, {0}};
    // Asking for atom 0 always gives false, even when the value holds a word of 0.
    EXPECT_FALSE(net_wm_state_has(zero.get(), 0)) << "no atom is 0";
}

TEST(PropertyValues, TheCheckWindowIsOneWellFormedWindow) {
    const struct {
        const char* what;
        raw p;
        std::optional<std::uint32_t> window;
    } cases[] = {
        {"a window", {window_type, 32, {0x400001}}, 0x400001u},
        {"more than one", {window_type, 32, {0x400001, 0x500001}}, 0x400001u},
        {"None", {window_type, 32, {0}}, std::nullopt},
        {"two bytes", {window_type, 32, {0x400001}, 2}, std::nullopt},
        {"another type", {cardinal_type, 32, {0x400001}}, std::nullopt},
        {"8-bit format", {window_type, 8, {0x400001}}, std::nullopt},
        {"not set", {0, 0, {}}, std::nullopt},
    };
    // Only the first window is taken, and the value 0 gives no window.
    for (const auto& c : cases) EXPECT_EQ(supporting_wm_check_value(c.p.get()), c.window) << c.what;
}

TEST(PropertyValues, FrameExtentsAreFourSidesWithinWhatCoordinatesReach) {
    const struct {
        const char* what;
        raw p;
        std::optional<std::array<LONG, 4>> sides; // left, right, top, bottom
    } cases[] = {
        {"a title bar and borders", {cardinal_type, 32, {1, 2, 20, 3}}, std::array<LONG, 4>{1, 2, 20, 3}},
        {"past what a screen can be",
         {cardinal_type, 32, {0xFFFFFFFF, 0, 0x80000000, 0}},
         std::array<LONG, 4>{32767, 0, 32767, 0}},
        {"three sides", {cardinal_type, 32, {1, 1, 20}}, std::nullopt},
        {"the fourth cut short", {cardinal_type, 32, {1, 1, 20, 1}, 14}, std::nullopt},
        {"another type", {window_type, 32, {1, 1, 20, 1}}, std::nullopt},
        {"16-bit format", {cardinal_type, 16, {1, 1, 20, 1}}, std::nullopt},
        {"not set", {0, 0, {}}, std::nullopt},
    };
    // Cutting to 14 bytes leaves the fourth side with only 2 of its bytes.
    for (const auto& c : cases) {
        const auto e = frame_extents_value(c.p.get());
        ASSERT_EQ(e.has_value(), c.sides.has_value()) << c.what;
        if (e) {
            // Huge words are clamped to 32767 rather than read as negative LONGs, as 0xFFFFFFFF
            // and 0x80000000 show.
            EXPECT_EQ((std::array<LONG, 4>{e->left, e->right, e->top, e->bottom}), *c.sides) << c.what;
        }
    }
}

} // namespace
