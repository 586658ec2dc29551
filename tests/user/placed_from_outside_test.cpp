// A top-level window that the desktop moves or sizes (a window manager's maximise or resize, a
// title bar dragged, another program's move): the window follows as if the program had moved it,
// its new area is painted, and the display is not asked to move it again.
#include "tests/support/headless.h"

#include <optional>

namespace {

using test::spy;

class PlacedFromOutside : public test::headless {};

// The last `message` the window got.
std::optional<test::logged> last(HWND hwnd, UINT message) {
    std::optional<test::logged> found;
    for (const test::logged& l : spy::log())
        if (l.hwnd == hwnd && l.message == message) found = l;
    return found;
}

TEST_F(PlacedFromOutside, TheWindowFollowsWithItsMessagesAndPaintsItsNewArea) {
    HWND top = make_top(200, 100);
    pump();
    const int moves_before = screen->window(id_of(top))->moves;
    const struct {
        const char* what;
        RECT to;
    } cases[] = {
        {"enlarged in place", {100, 50, 420, 290}},
        {"moved to the corner", {0, 0, 320, 240}},
        {"moved and made smaller", {30, 40, 130, 90}},
    };
    for (const auto& c : cases) {
        spy::log().clear();
        screen->place_from_outside(id_of(top), c.to);
        pump();
        const LONG width = c.to.right - c.to.left, height = c.to.bottom - c.to.top;
        RECT r{};
        GetWindowRect(top, &r);
        EXPECT_TRUE(r.left == c.to.left && r.top == c.to.top && r.right == c.to.right && r.bottom == c.to.bottom)
            << c.what;
        const auto moved = last(top, WM_MOVE), sized = last(top, WM_SIZE);
        ASSERT_TRUE(moved && sized) << c.what;
        EXPECT_EQ(moved->lparam, MAKELPARAM(static_cast<WORD>(c.to.left), static_cast<WORD>(c.to.top))) << c.what;
        EXPECT_EQ(sized->lparam, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height))) << c.what;
        // Every pixel of the area it has now was painted with the class's brush (a surface made
        // afresh is black).
        const auto* state = screen->window(id_of(top));
        ASSERT_EQ(state->shown.width(), width) << c.what;
        ASSERT_EQ(state->shown.height(), height) << c.what;
        const COLORREF face = GetSysColor(COLOR_3DFACE);
        for (const POINT p : {POINT{0, 0}, POINT{width - 1, 0}, POINT{0, height - 1}, POINT{width - 1, height - 1}})
            EXPECT_EQ(shown(top, p.x, p.y), face) << c.what << " at " << p.x << "," << p.y;
        EXPECT_EQ(state->moves, moves_before) << c.what << ": the display was asked to move it again";
    }
    DestroyWindow(top);
}

TEST_F(PlacedFromOutside, WhereTheDesktopAlreadyHasItNothingHappens) {
    HWND top = make_top(200, 100);
    pump();
    spy::log().clear();
    screen->place_from_outside(id_of(top), {100, 50, 300, 150});
    pump();
    EXPECT_FALSE(last(top, WM_SIZE));
    EXPECT_FALSE(last(top, WM_MOVE));
    DestroyWindow(top);
}

} // namespace
