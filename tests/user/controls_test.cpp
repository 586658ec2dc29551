// The built-in "Static" and "Button" classes, checked in pixels. With NOTICE_PNG_DIR set, each
// case is also written out as a picture for a person to look at.
#include "platform/gdi/png_writer.h"
#include "tests/support/headless.h"

#include <cstdlib>

namespace {

using test::spy;

// Dark means a channel sum under 300 (an average under 100): pure blue (0, 0, 255) sums to 255 and
// counts as dark, while mid grey (128, 128, 128) sums to 384 and does not.
bool dark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100; }

// The bounding box of dark pixels inside `area` of a top-level window as shown.
struct ink {
    // The box starts inverted, so the first dark pixel sets all four edges; until then left
    // exceeds right, which is what empty() tests.
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    // The number of scan lines that hold at least one dark pixel.
    int rows = 0;
    bool empty() const { return box.left > box.right; }
};

class Controls : public test::headless {
protected:
    // Reads each pixel of `area` from the top window's shown image. The box's right and bottom are
    // one past the last dark pixel, so a single dark pixel at (12, 20) gives the box {12, 20, 13,
    // 21}.
    ink ink_in(HWND top, RECT area) const {
        ink k;
        for (int y = area.top; y < area.bottom; ++y) {
            bool row = false;
            for (int x = area.left; x < area.right; ++x)
                if (dark(shown(top, x, y))) {
                    k.box = {std::min<LONG>(k.box.left, x), std::min<LONG>(k.box.top, y),
                             std::max<LONG>(k.box.right, x + 1), std::max<LONG>(k.box.bottom, y + 1)};
                    row = true;
                }
            // A row adds one however many dark pixels it holds.
            k.rows += row;
        }
        return k;
    }
    // Does nothing unless NOTICE_PNG_DIR is set. A failed write fails the test; ASSERT_TRUE
    // returns only from save, so the caller goes on.
    void save(HWND top, const std::string& name) const {
        const char* dir = std::getenv("NOTICE_PNG_DIR");
        if (dir == nullptr) return;
        ASSERT_TRUE(gdi::write_png(screen->window(id_of(top))->shown, std::string(dir) + "/" + name + ".png"));
    }
    // Made on first use and then reused, so every case and the WM_GETFONT check see the same
    // handle. The negative height asks GDI for a character height of 11 pixels.
    HFONT dialog_font() {
        if (font_ == nullptr) {
            LOGFONT lf{};
            lf.lfHeight = -11;
            std::snprintf(lf.lfFaceName, LF_FACESIZE, "MS Sans Serif");
            font_ = CreateFontIndirect(&lf);
        }
        return font_;
    }
    // The font is deleted before the base fixture's own teardown runs.
    void TearDown() override {
        DeleteObject(font_);
        headless::TearDown();
    }

private:
    HFONT font_ = nullptr;
};

TEST_F(Controls, StaticRectanglesFillWithTheirSystemColours) {
    struct rect_case {
        const char* name;
        DWORD style;
        COLORREF colour;
    } cases[] = {{"white", SS_WHITERECT, GetSysColor(COLOR_WINDOW)},
                 {"black", SS_BLACKRECT, GetSysColor(COLOR_WINDOWFRAME)},
                 {"gray", SS_GRAYRECT, GetSysColor(COLOR_3DSHADOW)}};
    // Each case gets a fresh top window. The pixels checked are the first (5, 5) and last (34, 24)
    // inside the child's rectangle, since its right and bottom are exclusive, and (4, 4) just
    // outside it, where the parent's face colour must show.
    for (const auto& c : cases) {
        HWND top = make_top(40, 30);
        make_child(top, "Static", {5, 5, 35, 25}, WS_VISIBLE | c.style);
        pump();
        EXPECT_EQ(shown(top, 5, 5), c.colour) << c.name;
        EXPECT_EQ(shown(top, 34, 24), c.colour) << c.name;
        EXPECT_EQ(shown(top, 4, 4), GetSysColor(COLOR_3DFACE)) << c.name;
        save(top, std::string("static-") + c.name);
        DestroyWindow(top);
    }
}

TEST_F(Controls, StaticTextIsPlacedByItsStyle) {
    const RECT area{10, 10, 190, 60};
    struct text_case {
        const char* name;
        DWORD style;
        const char* text;
        int rows_min, rows_max; // text rows of ink, in lines
        LONG left_max, right_min;
    } cases[] = {
        {"left", SS_LEFT, "Left text", 1, 1, 12, 0},
        {"center", SS_CENTER, "Centred", 1, 1, 200, 0},
        {"right", SS_RIGHT, "Right", 1, 1, 200, 186},
        {"wrapped", SS_LEFT, "A long line of text that has to wrap at least once inside the box", 2, 3, 12, 0},
        {"no wrap", SS_LEFTNOWORDWRAP, "A long line of text that has to wrap at least once inside the box", 1, 1, 12,
         189},
        {"simple", SS_SIMPLE, "Simple, one line\nonly", 1, 1, 12, 0},
        {"centre image", SS_LEFT | SS_CENTERIMAGE, "Middle", 1, 1, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND top = make_top(200, 70);
        HWND s = make_child(top, "Static", area, WS_VISIBLE | c.style, 0, 1, c.text);
        SendMessage(s, WM_SETFONT, reinterpret_cast<WPARAM>(dialog_font()), TRUE);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(s, WM_GETFONT, 0, 0)), dialog_font());
        pump();
        const ink k = ink_in(top, area);
        ASSERT_FALSE(k.empty());
        // Heights are checked in 13-pixel lines: the "wrapped" case must be between (2-1)*13 = 13
        // and 3*13 = 39 pixels tall.
        const int line_rows = 13;
        EXPECT_GE(k.box.bottom - k.box.top, (c.rows_min - 1) * line_rows);
        EXPECT_LE(k.box.bottom - k.box.top, c.rows_max * line_rows);
        EXPECT_LE(k.box.left, c.left_max);
        EXPECT_GE(k.box.right, c.right_min);
        EXPECT_LE(k.box.right, area.right);
        // Exact equality, so only the plain centred case is checked here. 100 is the middle of
        // area: (10+190)/2.
        if (c.style == SS_CENTER) {
            EXPECT_NEAR((k.box.left + k.box.right) / 2, 100, 3);
        }
        if ((c.style & SS_CENTERIMAGE) != 0) {
            // 35 is the vertical middle of area: (10+60)/2.
            EXPECT_NEAR((k.box.top + k.box.bottom) / 2, 35, 3);
        } else {
            EXPECT_LE(k.box.top, area.top + 4);
        }
        // The corner pixel (189, 59) must stay the face colour, so the static's background there
        // is not darkened.
        EXPECT_EQ(shown(top, area.right - 1, area.bottom - 1), GetSysColor(COLOR_3DFACE));
        save(top, std::string("static-text-") + c.name);
        DestroyWindow(top);
    }
}

TEST_F(Controls, StaticTakesItsColoursFromTheParentAndRepaintsOnNewText) {
    HWND top = make_top(100, 30);
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    // The parent answers WM_CTLCOLORSTATIC with blue text, a transparent text background and the
    // yellow brush. While the text is empty, the whole control is yellow and holds no ink.
    spy::behaviour() = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_CTLCOLORSTATIC) return std::nullopt;
        SetTextColor(reinterpret_cast<HDC>(w), RGB(0, 0, 255));
        SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
        return reinterpret_cast<LRESULT>(yellow);
    };
    HWND s = make_child(top, "Static", {0, 0, 100, 30}, WS_VISIBLE | SS_LEFT, 0, 1, "");
    SendMessage(s, WM_SETFONT, reinterpret_cast<WPARAM>(dialog_font()), FALSE);
    pump();
    EXPECT_EQ(shown(top, 50, 20), RGB(255, 255, 0));
    EXPECT_TRUE(ink_in(top, {0, 0, 100, 30}).empty());
    SetWindowText(s, "Blue on yellow");
    pump();
    char text[32];
    // 14 is the length of "Blue on yellow".
    EXPECT_EQ(GetWindowText(s, text, sizeof text), 14);
    EXPECT_STREQ(text, "Blue on yellow");
    int bluish = 0, other = 0; // text pixels lie between the text colour and the brush's yellow
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            const COLORREF c = shown(top, x, y);
            if (c == RGB(255, 255, 0)) continue;
            // Pixels on the blend from blue (0, 0, 255) to yellow (255, 255, 0) have R close to G
            // and R+B close to 255. For example, (128, 128, 127) is on the way but not bluish,
            // since B is not above 128.
            const bool on_the_way =
                std::abs(GetRValue(c) - GetGValue(c)) <= 2 && std::abs(GetRValue(c) + GetBValue(c) - 255) <= 3;
            if (!on_the_way) ++other;
            else if (GetBValue(c) > 128) ++bluish;
        }
    EXPECT_GT(bluish, 50);
    EXPECT_EQ(other, 0);
    save(top, "static-ctlcolor");
    DestroyWindow(top);
    DeleteObject(yellow);
}

TEST_F(Controls, OwnerDrawStaticAsksItsParentToDraw) {
    HWND top = make_top(50, 30);
    DRAWITEMSTRUCT seen{};
    int asked = 0;
    // The handler fills whatever rectangle it is given with green, so the pixels show where the
    // static let its parent draw.
    spy::behaviour() = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_DRAWITEM) return std::nullopt;
        seen = *reinterpret_cast<const DRAWITEMSTRUCT*>(l);
        ++asked;
        HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
        FillRect(seen.hDC, &seen.rcItem, b);
        DeleteObject(b);
        return TRUE;
    };
    HWND s = make_child(top, "Static", {10, 5, 40, 25}, WS_VISIBLE | SS_OWNERDRAW, 0, 1003);
    pump();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(seen.CtlType, ODT_STATIC);
    EXPECT_EQ(seen.CtlID, 1003u);
    EXPECT_EQ(seen.hwndItem, s);
    // rcItem is in the static's own coordinates: {10, 5, 40, 25} is 30 wide and 20 high.
    EXPECT_EQ(seen.rcItem.right, 30);
    EXPECT_EQ(seen.rcItem.bottom, 20);
    EXPECT_EQ(shown(top, 10, 5), RGB(0, 128, 0));
    EXPECT_EQ(shown(top, 9, 5), GetSysColor(COLOR_3DFACE));
    DestroyWindow(top);
}

TEST_F(Controls, PushButtonLooks) {
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME), light = GetSysColor(COLOR_3DLIGHT),
                   hilight = GetSysColor(COLOR_3DHILIGHT), dkshadow = GetSysColor(COLOR_3DDKSHADOW),
                   shadow = GetSysColor(COLOR_3DSHADOW);
    struct button_case {
        const char* name;
        DWORD style;
        bool pressed, focused;
        // outer is pixel (10, 10), second is (11, 11) just inside it, and bottom_right is (87,
        // 32), the last pixel of {10, 10, 88, 33}.
        COLORREF outer, second, bottom_right;
    } cases[] = {
        {"normal", BS_PUSHBUTTON, false, false, light, hilight, dkshadow},
        {"default", BS_DEFPUSHBUTTON, false, false, frame, light, frame},
        {"default focused", BS_DEFPUSHBUTTON, false, true, frame, light, frame},
        {"default pressed", BS_DEFPUSHBUTTON, true, true, frame, shadow, frame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND top = make_top(100, 40);
        HWND b = make_child(top, "Button", {10, 10, 88, 33}, WS_VISIBLE | WS_TABSTOP | c.style, 0, 1, "&Next >");
        SendMessage(b, WM_SETFONT, reinterpret_cast<WPARAM>(dialog_font()), FALSE);
        if (c.focused) SetFocus(b);
        if (c.pressed) SendMessage(b, BM_SETSTATE, TRUE, 0);
        pump();
        EXPECT_EQ(shown(top, 10, 10), c.outer);
        EXPECT_EQ(shown(top, 11, 11), c.second);
        EXPECT_EQ(shown(top, 87, 32), c.bottom_right);
        const UINT st = static_cast<UINT>(SendMessage(b, BM_GETSTATE, 0, 0));
        EXPECT_EQ((st & BST_PUSHED) != 0, c.pressed);
        EXPECT_EQ((st & BST_FOCUS) != 0, c.focused);
        // The caption: dark ink in the middle, shifted by a pixel when pressed; the focus
        // rectangle adds dots near the edges.
        const ink k = ink_in(top, {14, 14, 84, 29});
        ASSERT_FALSE(k.empty());
        if (!c.focused) {
            // 49 and 21 are the button's middle by integer division, (10+88)/2 and (10+33)/2. The
            // caption moves one pixel right and down when pressed. Focused cases skip this,
            // because the focus dots widen the box.
            EXPECT_NEAR((k.box.left + k.box.right) / 2, 49 + (c.pressed ? 1 : 0), 2);
            EXPECT_NEAR((k.box.top + k.box.bottom) / 2, 21 + (c.pressed ? 1 : 0), 2);
        } else {
            EXPECT_LE(k.box.left, 15); // the dotted rectangle
        }
        save(top, std::string("button-") + c.name);
        DestroyWindow(top);
    }
}

TEST_F(Controls, APushButtonClicksOnAPressAndReleaseInsideOrOnTheSpaceBar) {
    HWND top = make_top(100, 40);
    HWND b = make_child(top, "Button", {10, 10, 60, 30}, WS_VISIBLE | WS_TABSTOP, 0, 42, "OK");
    pump();
    // The spy log is never cleared in this test, so the count is cumulative: 1 after the first
    // click, still 1 after the release outside, 2 after the space bar.
    auto clicks = [&] {
        int n = 0;
        for (const auto& l : spy::log())
            n += l.hwnd == top && l.message == WM_COMMAND && LOWORD(l.wparam) == 42 && HIWORD(l.wparam) == BN_CLICKED;
        return n;
    };
    // (20, 20) lies inside the button's {10, 10, 60, 30}. The click also gives the button focus,
    // which is what later lets the space bar reach it.
    screen->click(id_of(top), 20, 20);
    pump();
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(GetCapture(), nullptr);

    // Pressed inside, released outside: no click, and the button comes back up.
    display::event down{display::event::type::button_down, id_of(top)};
    down.x = 20;
    down.y = 20;
    down.button = 1;
    screen->inject(down);
    // The mouse leaves the button, to (80, 35), while the button is held, so the release happens
    // outside it.
    screen->move_mouse(id_of(top), 80, 35);
    display::event up = down;
    up.kind = display::event::type::button_up;
    up.x = 80;
    up.y = 35;
    screen->inject(up);
    pump();
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    EXPECT_EQ(GetCapture(), nullptr);

    screen->press_key(id_of(top), VK_SPACE, ' ');
    pump();
    EXPECT_EQ(clicks(), 2);
    DestroyWindow(top);
}

} // namespace
