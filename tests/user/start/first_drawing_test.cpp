// What a program finds ready once it has started the platform, before it has drawn or made
// anything: tested in a process of its own, so that no earlier call has set anything up.
#include "platform/user/start.h"
#include "platform/user/winuser.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Start, FillRectWithASystemColourIsTheFirstDrawingCall) {
    user::start();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 4, 4};
    EXPECT_TRUE(FillRect(dc, &all, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_HIGHLIGHT + 1))));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 36, 106)) << "the classic scheme's highlight";
    EXPECT_EQ(GetPixel(dc, 3, 3), GetSysColor(COLOR_HIGHLIGHT));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(Start, TheSystemClassesAreThereBeforeAnyWindowIsMade) {
    user::start();
    WNDCLASS wc{};
    EXPECT_TRUE(GetClassInfo(nullptr, "Static", &wc));
    EXPECT_TRUE(GetClassInfo(nullptr, "Button", &wc));
    // A program may base a class of its own on the dialog class before it makes any dialog.
    ASSERT_TRUE(GetClassInfo(nullptr, "#32770", &wc));
    EXPECT_GE(wc.cbWndExtra, DLGWINDOWEXTRA);
    EXPECT_NE(GetSysColorBrush(COLOR_3DFACE), nullptr);
}

} // namespace
