// What user::end takes with it: a start after it finds the window manager as a program's first
// start does, whatever the run before it left behind.
#include "platform/display/headless/headless_display.h"
#include "platform/gdi/object_handles.h"
#include "platform/user/start.h"
#include "platform/user/winuser.h"

#include <gtest/gtest.h>

namespace {

LRESULT CALLBACK plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

TEST(End, AStartAfterItBeginsAfresh) {
    user::start();
    display::install(std::make_unique<display::headless_display>());
    const std::size_t objects_before = gdi::live_object_count();
    WNDCLASS wc{};
    wc.lpfnWndProc = plain;
    wc.lpszClassName = "Left behind";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND top =
        CreateWindowEx(0, "Left behind", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    SetFocus(child);
    SetTimer(top, 1, 100, nullptr);
    PostMessage(top, WM_USER + 1, 0, 0);
    const int index = COLOR_WINDOW;
    const COLORREF pink = RGB(255, 0, 255);
    SetSysColors(1, &index, &pink);
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);

    user::end();
    user::start();

    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(GetClassInfo(nullptr, "Left behind", &wc));
    EXPECT_TRUE(GetClassInfo(nullptr, "Static", &wc));
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "message " << m.message << " survived";
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    // The context handed out went with the state; the colour brushes were made again.
    EXPECT_EQ(gdi::live_object_count(), objects_before);
    user::end();
    display::install(nullptr);
}

} // namespace
