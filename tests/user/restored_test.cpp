// A window the desktop restores from its icon comes back whole, whatever comes between the steps
// of its repaint: here the keyboard, given back after the window itself has painted and before
// its children have.
#include "tests/support/headless.h"

namespace {

class Restored : public test::headless {};

// A white strip with a default push button on it, the button after the strip in the z-order, as
// in the notice: where they overlap, the button is painted last and shows.
TEST_F(Restored, AButtonOnAStripComesBackWhenTheKeyboardReturnsMidway) {
    HWND top = make_top(120, 60);
    make_child(top, "Static", {0, 20, 120, 60}, WS_VISIBLE | SS_WHITERECT);
    HWND button = make_child(top, "Button", {30, 30, 90, 50}, WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 1, "OK");
    SetFocus(button);
    pump();
    const COLORREF frame = shown(top, 30, 30); // the default button's frame
    ASSERT_NE(frame, RGB(255, 255, 255));
    const display::window_id id = id_of(top);
    screen->inject({display::event::type::focus_out, id});
    screen->inject({display::event::type::minimized, id});
    pump();
    screen->inject({display::event::type::restored, id});
    MSG m;
    bool top_painted = false;
    while (!top_painted && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        top_painted = m.message == WM_PAINT && m.hwnd == top;
        DispatchMessage(&m);
    }
    ASSERT_TRUE(top_painted);
    screen->inject({display::event::type::focus_in, id});
    pump();
    EXPECT_EQ(GetFocus(), button);
    for (const POINT p : {POINT{30, 30}, POINT{89, 30}, POINT{30, 49}, POINT{89, 49}})
        EXPECT_EQ(shown(top, p.x, p.y), frame) << p.x << "," << p.y;
    DestroyWindow(top);
}

} // namespace
