// What a window may cost: every top-level window has a backing surface as large as it is, so its
// size bounds the memory it takes. Sizes come from outside the program too (a dialog template
// is read from a resource), and the limits here are what keeps a damaged one from asking for
// gigabytes; the inputs below are ones the dialog fuzz target found.
#include "platform/user/dialog_manager.h"
#include "tests/resources/template_writer.h"
#include "tests/support/headless.h"

namespace {

class WindowLimits : public test::headless {};

INT_PTR CALLBACK accept_all(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_F(WindowLimits, TopLevelWindowsUpToTheLargestScreensAndNoLarger) {
    // An 8K screen's worth is the most: a window that fills one still gets its surface.
    HWND full = make_top(7680, 4320);
    ASSERT_NE(full, nullptr);
    DestroyWindow(full);
    const SIZE refused[] = {{16385, 1}, {1, 16385}, {8193, 4097}};
    for (const SIZE s : refused) {
        HWND w = make_top(s.cx, s.cy);
        EXPECT_EQ(w, nullptr) << s.cx << " x " << s.cy;
        DestroyWindow(w);
    }
}

TEST_F(WindowLimits, ADialogTooLargeForAnyScreenIsRefusedLeavingNothing) {
    struct big {
        const char* what;
        std::uint16_t point_size;
        std::int16_t cx, cy;
    } cases[] = {
        // A 65281-point dialog font: the resolver's largest, 2048 pixels, makes dialog units of
        // hundreds of pixels.
        {"huge font", 0xFF01, 300, 175},
        // An ordinary font and a size in dialog units that makes a gigabyte of pixels.
        {"huge size", 8, 10000, 10000},
    };
    for (const big& c : cases) {
        test::template_writer t;
        t.u16(1).u16(0xFFFF).u32(0).u32(0).u32(DS_SETFONT | WS_POPUP).u16(0);
        t.u16(0).u16(0).u16(static_cast<std::uint16_t>(c.cx)).u16(static_cast<std::uint16_t>(c.cy));
        t.names().text(u"Big");
        t.u16(c.point_size).u16(400).u8(0).u8(0).text(u"MS Shell Dlg");
        HWND dialog = user::create_dialog(t.bytes, nullptr, nullptr, accept_all, 0);
        EXPECT_EQ(dialog, nullptr) << c.what;
        DestroyWindow(dialog);
        EXPECT_EQ(live_windows(), std::size_t{0}) << c.what;
        EXPECT_EQ(gdi::live_object_count(), objects_at_start) << c.what;
    }
}

} // namespace
