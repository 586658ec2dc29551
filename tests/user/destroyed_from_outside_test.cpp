// A top-level window that another program destroys (another client's XDestroyWindow on X11):
// the window manager destroys it as if the program had, and asks the display nothing more
// about it.
#include "tests/support/headless.h"

#include <utility>

namespace {

using test::spy;

class DestroyedFromOutside : public test::headless {};

TEST_F(DestroyedFromOutside, TheTreeIsDestroyedInOrderAndTheDisplayAskedNothingMore) {
    HWND top = make_top(200, 100);
    HWND child = make_child(top, "Spy", {10, 10, 60, 40}, WS_VISIBLE | WS_TABSTOP);
    ASSERT_NE(SetTimer(child, 1, 100, nullptr), 0u); // a blinking control's timer
    SetFocus(child);
    SetCapture(child);
    pump();
    spy::log().clear();

    screen->destroy_from_outside(id_of(top));
    pump();

    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    std::vector<std::pair<HWND, UINT>> ends;
    for (const test::logged& l : spy::log())
        if (l.message == WM_DESTROY || l.message == WM_NCDESTROY) ends.emplace_back(l.hwnd, l.message);
    const std::vector<std::pair<HWND, UINT>> expected = {
        {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(ends, expected);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);

    // Its timer went with it; the display heard nothing about the window after it went.
    spy::log().clear();
    screen->advance(std::chrono::milliseconds(500));
    pump();
    EXPECT_TRUE(spy::log().empty());
    EXPECT_EQ(screen->requests_about_destroyed(), 0);
}

TEST_F(DestroyedFromOutside, AMessageLoopWaitingForTheWindowIsWoken) {
    HWND top = make_top(200, 100);
    pump();
    int idles = 0;
    screen->on_idle = [&](display::headless_display& d) {
        if (idles++ == 0) d.destroy_from_outside(id_of(top));
    };
    // A loop in the manner of a modal one: it looks at the window between messages.
    MSG m;
    while (IsWindow(top) && GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    screen->on_idle = nullptr;
    EXPECT_FALSE(IsWindow(top));
    EXPECT_EQ(idles, 1) << "the loop waited again after the window went";
}

} // namespace
