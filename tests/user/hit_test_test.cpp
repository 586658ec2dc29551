// Hit testing: a static without SS_NOTIFY is transparent to the mouse, so clicks and cursor
// requests reach the window beneath; with SS_NOTIFY they reach the static, which tells its parent.
#include "tests/support/headless.h"

namespace {

using test::spy;

class HitTest : public test::headless {};

TEST_F(HitTest, ClicksAndCursorRequestsFollowSsNotify) {
    struct notify_case {
        DWORD style;
        bool static_takes_the_mouse;
    } cases[] = {{SS_LEFT, false}, {SS_LEFT | SS_NOTIFY, true}, {SS_WHITERECT | SS_NOTIFY, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        HWND top = make_top(60, 40);
        HWND label = make_child(top, "Static", {10, 10, 40, 30}, WS_VISIBLE | c.style, 0, 77, "label");
        pump();
        spy::log().clear();
        screen->click(id_of(top), 20, 20);
        pump();
        // The parent is a spy: what reaches it directly, and what the static tells it.
        const auto downs = spy::messages(top, {WM_LBUTTONDOWN});
        EXPECT_EQ(downs.size(), c.static_takes_the_mouse ? 0u : 1u);
        bool clicked = false;
        HWND cursor_for = nullptr;
        for (const auto& l : spy::log()) {
            if (l.hwnd == top && l.message == WM_COMMAND && LOWORD(l.wparam) == 77 && HIWORD(l.wparam) == STN_CLICKED &&
                reinterpret_cast<HWND>(l.lparam) == label)
                clicked = true;
            if (l.hwnd == top && l.message == WM_SETCURSOR) cursor_for = reinterpret_cast<HWND>(l.wparam);
        }
        EXPECT_EQ(clicked, c.static_takes_the_mouse);
        // WM_SETCURSOR names the window under the mouse; the static asks its parent first.
        EXPECT_EQ(cursor_for, c.static_takes_the_mouse ? label : top);
        DestroyWindow(top);
    }
}

TEST_F(HitTest, TheTopmostOfOverlappingChildrenTakesTheMouse) {
    HWND top = make_top(60, 40);
    HWND above = make_child(top, "Spy", {0, 0, 30, 30});
    HWND beneath = make_child(top, "Spy", {10, 10, 50, 40});
    pump();
    spy::log().clear();
    screen->click(id_of(top), 20, 20);
    screen->click(id_of(top), 40, 35);
    pump();
    EXPECT_EQ(spy::messages(above, {WM_LBUTTONDOWN}).size(), 1u);
    EXPECT_EQ(spy::messages(beneath, {WM_LBUTTONDOWN}).size(), 1u);
    for (const auto& l : spy::log())
        if (l.hwnd == beneath && l.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(GET_X_LPARAM(l.lparam), 30);
            EXPECT_EQ(GET_Y_LPARAM(l.lparam), 25);
        }
    DestroyWindow(top);
}

} // namespace
