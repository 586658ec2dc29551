// GetGuiResources: the process's drawing objects as the platform counts them, so that a test on
// either platform can show that drawing leaks nothing.
#include "tests/support/headless.h"

namespace {

class GuiResources : public test::headless {};

DWORD gdi_objects() { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); }

TEST_F(GuiResources, CountObjectsAndContextsButNotStockObjects) {
    const DWORD start = gdi_objects();
    EXPECT_EQ(start, gdi::live_object_count());
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, 4, 4);
    EXPECT_EQ(gdi_objects(), start + 3);
    // The system's own objects are not the process's.
    GetStockObject(WHITE_BRUSH);
    GetStockObject(DEFAULT_GUI_FONT);
    GetSysColorBrush(COLOR_BTNFACE);
    EXPECT_EQ(gdi_objects(), start + 3);
    HWND top = make_top(20, 10);
    pump();
    HDC window = GetDC(top);
    EXPECT_EQ(gdi_objects(), start + 4) << "a window's context while it is out";
    ReleaseDC(top, window);
    DestroyWindow(top);
    DeleteObject(bitmap);
    DeleteDC(memory);
    DeleteObject(brush);
    EXPECT_EQ(gdi_objects(), start);
}

TEST_F(GuiResources, AnswerNoughtForAnotherProcessOrAnotherKindOfObject) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_GT(gdi_objects(), 0u);
    EXPECT_EQ(GetGuiResources(nullptr, GR_GDIOBJECTS), 0u);
    EXPECT_EQ(GetGuiResources(reinterpret_cast<HANDLE>(std::uintptr_t{4}), GR_GDIOBJECTS), 0u);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), 1), 0u) << "window objects are not counted";
    DeleteObject(brush);
}

} // namespace
