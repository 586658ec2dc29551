// CStyledLabel's state: its starting values, what binding takes from the window, what each
// configuration operation changes and which of them repaint, and what the label owns and frees.
#include "tests/controls/label_support.h"
#include "tests/support/headless.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

using test::brush_colour;
using test::probe_label;

// Label windows over the headless fixture.
class LabelState : public test::label_window<test::headless> {};

// GetObject returns the number of bytes it copied, so anything short of a whole LOGFONT counts as
// a failure.
LOGFONT font_of(const CFont& font) {
    LOGFONT lf{};
    EXPECT_EQ(font.GetObject(sizeof lf, &lf), static_cast<int>(sizeof lf));
    return lf;
}

// A byte comparison, so face-name bytes after the terminator must match too.
bool same_font(const LOGFONT& a, const LOGFONT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(LabelState, ANewLabelHoldsItsStartingValuesAndTouchesNoWindow) {
    change_sys_colour(COLOR_WINDOWTEXT, RGB(10, 20, 30));
    change_sys_colour(COLOR_BTNFACE, RGB(200, 190, 180));
    // The counts are taken before construction, so the expectations below measure only what the
    // constructor makes.
    const std::size_t objects = gdi::live_object_count();
    const std::size_t windows = test::headless::live_windows();
    probe_label label;
    // The text colour is read once, at construction.
    change_sys_colour(COLOR_WINDOWTEXT, RGB(1, 1, 1));
    EXPECT_EQ(label.m_crText, RGB(10, 20, 30));
    // The relief colour starts as white whatever the system colours are.
    EXPECT_EQ(label.m_crRelief, RGB(255, 255, 255));
    // The face brush takes COLOR_BTNFACE as it stood at construction, here the value set just
    // above.
    EXPECT_EQ(brush_colour(label.m_hFaceBrush), RGB(200, 190, 180));
    EXPECT_EQ(label.m_hFillBrush, nullptr);
    // The font description starts all zero and no font object exists until one is built.
    EXPECT_TRUE(same_font(label.m_logFont, LOGFONT{}));
    EXPECT_EQ(label.m_font.GetSafeHandle(), nullptr);
    EXPECT_FALSE(label.m_bBlinkPhase || label.m_bTimerStarted || label.m_bTransparent || label.m_bRelief ||
                 label.m_bNotifyParent || label.m_bRotated || label.m_bGradient);
    EXPECT_EQ(label.m_nBlinkMode, probe_label::BlinkMode::BlinkNone);
    EXPECT_EQ(label.m_hHoverCursor, nullptr);
    EXPECT_EQ(label.m_crFill, 0u);
    EXPECT_EQ(label.m_crGradientEnd, 0u);
    EXPECT_EQ(label.GetSafeHwnd(), nullptr);
    // The face brush is the one object made; no window either.
    EXPECT_EQ(gdi::live_object_count(), objects + 1);
    EXPECT_EQ(test::headless::live_windows(), windows);
}

TEST_F(LabelState, BindingCapturesTheWindowsFontWithoutRepainting) {
    probe_label label;
    HWND child = make_child(top = make_top(320, 120), "Static", {10, 10, 200, 40}, WS_VISIBLE, 0, label_id, "text");
    // FALSE in lParam asks the static for no redraw. The pump below runs before subclassing, so
    // any paint it causes is not counted.
    SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(dialog_font), FALSE);
    pump();
    ASSERT_TRUE(label.SubclassWindow(child));
    EXPECT_EQ(label.paints, 0);
    LOGFONT window_font{};
    GetObject(dialog_font, sizeof window_font, &window_font);
    EXPECT_TRUE(same_font(label.m_logFont, window_font));
    // The font is rebuilt from the captured description, so it matches the window's font field for
    // field while being a separate object.
    EXPECT_TRUE(same_font(font_of(label.m_font), window_font));
    // The label paints with a font of its own, not the window's.
    EXPECT_NE(label.m_font.GetSafeHandle(), dialog_font);
}

TEST_F(LabelState, FontSettingsChangeOneFieldAndRebuildTheFont) {
    probe_label label;
    bind(label, {10, 10, 200, 40}, SS_LEFT, "text");
    struct font_case {
        const char* name;
        std::function<void()> set;
        std::function<long()> field;
        long expected;
    } cases[] = {
        {"SetBold(2)", [&] { label.SetBold(2); }, [&] { return label.m_logFont.lfWeight; }, FW_BOLD},
        {"SetBold(0)", [&] { label.SetBold(0); }, [&] { return label.m_logFont.lfWeight; }, FW_NORMAL},
        {"SetUnderline(1)", [&] { label.SetUnderline(1); }, [&] { return label.m_logFont.lfUnderline; }, 1},
        // Only the flag's low byte is kept.
        {"SetUnderline(0x100)", [&] { label.SetUnderline(0x100); }, [&] { return label.m_logFont.lfUnderline; }, 0},
        {"SetItalic(0x101)", [&] { label.SetItalic(0x101); }, [&] { return label.m_logFont.lfItalic; }, 1},
        {"SetItalic(0)", [&] { label.SetItalic(0); }, [&] { return label.m_logFont.lfItalic; }, 0},
    };
    // The cases run in order on one label, so each starts from the state the one before it left,
    // for example SetBold(0) after SetBold(2).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LOGFONT before = label.m_logFont;
        const int paints = label.paints;
        c.set();
        // Any nonzero bold flag gives FW_BOLD. The underline and italic flags keep only their low
        // byte: 0x100 gives 0 and 0x101 gives 1.
        EXPECT_EQ(c.field(), c.expected);
        EXPECT_TRUE(same_font(font_of(label.m_font), label.m_logFont));
        // Everything but the one field stays.
        LOGFONT expected = before;
        expected.lfWeight = label.m_logFont.lfWeight;
        expected.lfUnderline = label.m_logFont.lfUnderline;
        expected.lfItalic = label.m_logFont.lfItalic;
        EXPECT_TRUE(same_font(label.m_logFont, expected));
        EXPECT_GT(label.paints, paints) << "not repainted";
    }
}

TEST_F(LabelState, SetPointSizeTakesOnlyTheHeightAndWidthOfAFontOfThatSize) {
    // The classic dialog font, here bold and italic and turned.
    LOGFONT lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "MS Sans Serif");
    // The fixture's TearDown deletes dialog_font, so the replacement made here is freed as well.
    DeleteObject(dialog_font);
    dialog_font = CreateFontIndirect(&lf);
    probe_label label;
    bind(label, {10, 10, 200, 40}, SS_LEFT, "text");
    // The setters return the label, so calls chain. Rotation set first must survive the size
    // change.
    label.SetRotation(90, TRUE).SetPointSize(12);

    LOGFONT expected = lf;
    // 12 points is 120 tenths, and 120 x 96 / 720 = 16; the height is negative, as for a character
    // height.
    expected.lfHeight = -16; // 12 points at 96 DPI
    expected.lfWidth = 0;
    expected.lfEscapement = expected.lfOrientation = 900;
    EXPECT_TRUE(same_font(label.m_logFont, expected)) << label.m_logFont.lfHeight;
    EXPECT_TRUE(same_font(font_of(label.m_font), expected));

    // The escapement set earlier survives a second size change.
    label.SetPointSize(8);
    EXPECT_EQ(label.m_logFont.lfHeight, -10); // 96 x 80 / 720, truncated
    EXPECT_EQ(label.m_logFont.lfEscapement, 900);
}

TEST_F(LabelState, RotationIsTheFontsAngleAndSeparatelyTheChoiceToTurnTheText) {
    probe_label label;
    bind(label, {10, 10, 200, 40}, SS_LEFT, "text");
    label.SetRotation(45, FALSE);
    // The angle in degrees is stored in tenths, in both escapement and orientation.
    EXPECT_EQ(label.m_logFont.lfEscapement, 450);
    EXPECT_EQ(label.m_logFont.lfOrientation, 450);
    // With FALSE the font is still turned, but the flag that turns the text stays off.
    EXPECT_FALSE(label.m_bRotated);
    EXPECT_EQ(font_of(label.m_font).lfEscapement, 450);
    label.SetRotation(-30, TRUE);
    EXPECT_EQ(label.m_logFont.lfEscapement, -300);
    EXPECT_TRUE(label.m_bRotated);
}

// Each case feeds SetPointSize or SetRotation directly and checks the stored field, so extreme
// inputs still leave a defined value and a built font.
TEST_F(LabelState, EveryPointSizeAndAngleHasADefinedResultUpToTheExtremes) {
    probe_label label;
    bind(label, {10, 10, 200, 40}, SS_LEFT, "text");
    // Heights at 96 DPI, from the size in tenths (saturated) x 96 / 720, truncated.
    struct {
        int points;
        LONG height;
    } sizes[] = {
        {12, -16},
        {-12, -16},
        {0, 0},
        {214748364, -286331152},
        {214748365, -286331152}, // the tenths saturate
        {INT_MAX, -286331152},
        {INT_MIN, -286331153},
    };
    // The sign of the size is dropped: 12 and -12 both give -16. For 214748364 the product
    // 2147483640 x 96 does not fit in 32 bits, yet the expected height is exact. INT_MIN's tenths
    // saturate to -2147483648, and 2147483648 x 96 / 720 = 286331153.07 truncates to 286331153.
    for (const auto& c : sizes) {
        label.SetPointSize(c.points);
        EXPECT_EQ(label.m_logFont.lfHeight, c.height) << c.points;
        EXPECT_NE(label.m_font.GetSafeHandle(), nullptr) << c.points;
    }
    // Angles whose tenths do not fit are the same direction less whole turns.
    struct {
        int degrees;
        LONG tenths;
    } angles[] = {
        {45, 450},        {-30, -300},        {720, 7200},     {214748364, 2147483640}, {-214748364, -2147483640},
        {214748365, 850}, {-214748365, -850}, {INT_MAX, 1270}, {INT_MIN, -1280},
    };
    // A whole turn is 3600 tenths. 214748365 gives 2147483650 tenths, less 596523 turns leaves
    // 850. INT_MAX leaves 1270 and INT_MIN leaves -1280. 720 degrees fits, so it stays 7200 and is
    // not reduced.
    for (const auto& c : angles) {
        label.SetRotation(c.degrees, TRUE);
        EXPECT_EQ(label.m_logFont.lfEscapement, c.tenths) << c.degrees;
        EXPECT_EQ(label.m_logFont.lfOrientation, c.tenths) << c.degrees;
    }
    // The largest font there is still paints, turned, within the label.
    label.SetPointSize(INT_MAX).SetRotation(INT_MIN, TRUE);
    label.Invalidate();
    pump();
}

TEST_F(LabelState, AFaceNameIsCutTo31CharactersAndTerminated) {
    probe_label label;
    bind(label, {10, 10, 200, 40}, SS_LEFT, "text");
    // 40 characters go in. LF_FACESIZE is 32, so 31 are kept and a terminator follows, and all 32
    // bytes are compared.
    label.SetFaceName("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", DEFAULT_CHARSET);
    EXPECT_EQ(std::string(label.m_logFont.lfFaceName, LF_FACESIZE),
              std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcde") + '\0');
    EXPECT_EQ(label.m_logFont.lfCharSet, DEFAULT_CHARSET);
    label.SetFaceName("Arial", ANSI_CHARSET);
    EXPECT_STREQ(label.m_logFont.lfFaceName, "Arial");
    EXPECT_EQ(label.m_logFont.lfCharSet, ANSI_CHARSET);
    EXPECT_STREQ(font_of(label.m_font).lfFaceName, "Arial");
}

TEST_F(LabelState, ASolidFillOwnsABrushAndAGradientNone) {
    probe_label label;
    bind(label, {10, 10, 200, 40}, SS_LEFT, "text");
    const std::size_t objects = gdi::live_object_count();
    // A solid fill makes exactly one brush, yet it still stores the gradient's end colour.
    label.SetFill(RGB(255, 0, 0), RGB(0, 0, 255), FALSE);
    const HBRUSH solid = label.m_hFillBrush;
    EXPECT_EQ(brush_colour(solid), RGB(255, 0, 0));
    EXPECT_EQ(label.m_crFill, RGB(255, 0, 0));
    EXPECT_EQ(label.m_crGradientEnd, RGB(0, 0, 255));
    EXPECT_FALSE(label.m_bGradient);
    EXPECT_EQ(gdi::live_object_count(), objects + 1);

    // Switching to a gradient deletes the solid brush; GetObjectType returns 0 for a handle that
    // no longer names an object.
    label.SetFill(RGB(255, 0, 0), RGB(0, 0, 255), TRUE);
    EXPECT_EQ(label.m_hFillBrush, nullptr);
    EXPECT_EQ(GetObjectType(solid), 0u) << "the solid brush was not deleted";
    EXPECT_TRUE(label.m_bGradient);
    EXPECT_EQ(gdi::live_object_count(), objects);

    // A new solid fill replaces the old brush rather than adding one.
    label.SetFill(RGB(1, 2, 3), 0, FALSE).SetFill(RGB(4, 5, 6), 0, FALSE);
    EXPECT_EQ(brush_colour(label.m_hFillBrush), RGB(4, 5, 6));
    EXPECT_EQ(gdi::live_object_count(), objects + 1);
}

TEST_F(LabelState, TransparentModeOnlyEverAddsTheTransparentStyle) {
    probe_label label;
    HWND child = bind(label, {10, 10, 200, 40}, SS_LEFT, "text");
    label.SetTransparentMode(TRUE);
    EXPECT_TRUE(label.m_bTransparent);
    EXPECT_NE(GetWindowLong(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    // Turning the mode off clears only the flag; the window keeps WS_EX_TRANSPARENT.
    label.SetTransparentMode(FALSE);
    EXPECT_FALSE(label.m_bTransparent);
    EXPECT_NE(GetWindowLong(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
}

TEST_F(LabelState, EdgeAndFrameLeaveRepaintingToThePlatformAndShow) {
    probe_label label;
    HWND child = bind(label, {10, 10, 110, 40}, SS_LEFT, "");
    label.SetFill(RGB(255, 255, 0), 0, FALSE);
    struct style_case {
        const char* name;
        std::function<void(BOOL)> set;
        int style_index;
        DWORD bit;
        COLORREF corner; // the top left pixel of the window with the style on
    } cases[] = {
        {"static edge", [&](BOOL on) { label.SetStaticEdge(on); }, GWL_EXSTYLE, WS_EX_STATICEDGE,
         GetSysColor(COLOR_3DSHADOW)},
        {"frame", [&](BOOL on) { label.SetFrame(on); }, GWL_STYLE, WS_BORDER, GetSysColor(COLOR_WINDOWFRAME)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int paints = label.paints;
        c.set(TRUE);
        // The style change itself paints nothing; the repaint comes only from the pump that
        // follows.
        EXPECT_EQ(label.paints, paints) << "the label repainted itself";
        EXPECT_NE(static_cast<DWORD>(GetWindowLong(child, c.style_index)) & c.bit, 0u);
        pump();
        EXPECT_EQ(shown(top, 10, 10), c.corner);
        RECT client{};
        GetClientRect(child, &client);
        // The label is 100 pixels wide (10 to 110), so 98 leaves one pixel on each side.
        EXPECT_EQ(client.right, 98); // one pixel of frame on each side
        // Just inside the border the yellow fill shows, so the fill is drawn in the reduced client
        // area.
        EXPECT_EQ(shown(top, 11, 11), RGB(255, 255, 0));

        c.set(FALSE);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLong(child, c.style_index)) & c.bit, 0u);
        pump();
        // With the style off, the corner pixel belongs to the client again and shows the fill.
        EXPECT_EQ(shown(top, 10, 10), RGB(255, 255, 0));
    }
}

TEST_F(LabelState, ColourAndFlagOperationsSetTheirMembersAndRepaint) {
    probe_label label;
    HWND child = bind(label, {10, 10, 200, 40}, SS_LEFT, "old");
    struct member_case {
        const char* name;
        std::function<void()> set;
        std::function<bool()> holds;
    } cases[] = {
        {"SetForeColor", [&] { label.SetForeColor(RGB(1, 2, 3)); }, [&] { return label.m_crText == RGB(1, 2, 3); }},
        {"SetReliefColor", [&] { label.SetReliefColor(RGB(4, 5, 6)); },
         [&] { return label.m_crRelief == RGB(4, 5, 6); }},
        {"SetRelief(TRUE, FALSE)", [&] { label.SetRelief(TRUE, FALSE); },
         [&] { return label.m_bRelief && !label.m_bReliefDownRight; }},
        {"SetRelief(FALSE, TRUE)", [&] { label.SetRelief(FALSE, TRUE); },
         [&] { return !label.m_bRelief && label.m_bReliefDownRight; }},
        {"SetCaption", [&] { label.SetCaption("new text"); },
         [&] {
             char text[32];
             GetWindowText(child, text, sizeof text);
             return std::string(text) == "new text";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int paints = label.paints;
        // The parent's paints are counted through the spy, since only the label counts its own.
        const std::size_t parent_paints = test::spy::messages(top, {WM_PAINT}).size();
        c.set();
        EXPECT_TRUE(c.holds());
        // Repainted before the call returns, and the parent beneath it too.
        EXPECT_GT(label.paints, paints);
        EXPECT_GT(test::spy::messages(top, {WM_PAINT}).size(), parent_paints);
    }
}

// A label created in code is bound as its window is made, before anybody can tell the window a
// font: like a label bound to a window without one, it keeps the font it was given.
TEST_F(LabelState, SettingsMadeBeforeBindingSurviveExceptTheFontWhenTheWindowHasOne) {
    const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    enum class made { bound_with_font, bound_without_font, created_in_code };
    struct binding_case {
        made how;
        LONG weight_after;
    } cases[] = {
        {made::bound_with_font, FW_NORMAL}, {made::bound_without_font, FW_BOLD}, {made::created_in_code, FW_BOLD}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        probe_label label;
        label.SetBold(TRUE).SetForeColor(RGB(9, 8, 7)).SetFill(RGB(1, 1, 1), RGB(2, 2, 2), FALSE).SetHoverCursor(hand);
        label.SetTransparentMode(TRUE).SetRelief(TRUE, TRUE).SetRotation(90, FALSE);
        // No window exists yet, so none of these setters can paint.
        EXPECT_EQ(label.paints, 0);
        const HGDIOBJ font_before = label.m_font.GetSafeHandle();
        HWND child = nullptr;
        if (c.how == made::created_in_code) {
            if (top == nullptr) top = make_top(320, 120);
            ASSERT_TRUE(
                label.Create("text", WS_VISIBLE | SS_LEFT, CRect(10, 10, 200, 40), CWnd::FromHandle(top), label_id));
            child = label.GetSafeHwnd();
            // The label passes the creation on as it was asked for.
            EXPECT_EQ(static_cast<DWORD>(GetWindowLong(child, GWL_STYLE)), WS_CHILD | WS_VISIBLE | SS_LEFT);
        } else {
            child = bind(label, {10, 10, 200, 40}, SS_LEFT, "text", c.how == made::bound_with_font);
        }
        EXPECT_EQ(label.m_logFont.lfWeight, c.weight_after);
        EXPECT_EQ(label.m_logFont.lfEscapement, c.how == made::bound_with_font ? 0 : 900);
        // The attach step built the label's font anew from what it kept.
        EXPECT_NE(label.m_font.GetSafeHandle(), font_before);
        EXPECT_TRUE(same_font(font_of(label.m_font), label.m_logFont));
        EXPECT_EQ(label.m_crText, RGB(9, 8, 7));
        EXPECT_EQ(brush_colour(label.m_hFillBrush), RGB(1, 1, 1));
        EXPECT_EQ(label.m_crGradientEnd, RGB(2, 2, 2));
        EXPECT_EQ(label.m_hHoverCursor, hand);
        EXPECT_TRUE(label.m_bTransparent && label.m_bRelief && label.m_bReliefDownRight);
        // What acts on the window itself had no window to act on.
        EXPECT_EQ(GetWindowLong(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
        label.DestroyWindow();
    }
}

TEST_F(LabelState, RedrawWithoutAParentDoesNothing) {
    probe_label label;
    HWND lone =
        CreateWindowEx(0, "Static", "lone", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(label.SubclassWindow(lone));
    pump();
    const int paints = label.paints;
    label.SetForeColor(RGB(255, 0, 0));
    // The colour is stored but no paint follows.
    EXPECT_EQ(label.paints, paints);
    EXPECT_EQ(label.m_crText, RGB(255, 0, 0));
    label.DestroyWindow();
}

TEST_F(LabelState, DestructionFreesTheFontAndBrushes) {
    struct fill_case {
        const char* name;
        BOOL gradient;
    } cases[] = {{"solid fill", FALSE}, {"gradient", TRUE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t objects = gdi::live_object_count();
        HFONT font = nullptr;
        HBRUSH face = nullptr, fill = nullptr;
        {
            probe_label label;
            bind(label, {10, 10, 200, 40}, SS_LEFT, "text");
            // The hover cursor is a shared system cursor and does not count among the GDI objects.
            label.SetFill(RGB(255, 0, 0), RGB(0, 0, 255), c.gradient).SetHoverCursor(LoadCursor(nullptr, IDC_HAND));
            font = static_cast<HFONT>(label.m_font.GetSafeHandle());
            face = label.m_hFaceBrush;
            fill = label.m_hFillBrush;
            // Solid fill: font, face brush and fill brush make 3. Gradient: no fill brush, so 2.
            EXPECT_EQ(gdi::live_object_count(), objects + (c.gradient ? 2 : 3));
        }
        EXPECT_EQ(GetObjectType(font), 0u);
        EXPECT_EQ(GetObjectType(face), 0u);
        // In the gradient case the fill brush is null and there is nothing to check.
        if (fill != nullptr) {
            EXPECT_EQ(GetObjectType(fill), 0u);
        }
        EXPECT_EQ(gdi::live_object_count(), objects);
    }
}

TEST_F(LabelState, AThousandRedrawsAndColourChangesLeakNothing) {
    probe_label label;
    bind(label, {10, 10, 90, 30}, SS_CENTER, "Leak &check");
    label.SetFill(RGB(0, 0, 128), 0, FALSE);
    const std::size_t objects = gdi::live_object_count();
    for (int i = 0; i < 1000; ++i) {
        // The cast wraps i into 0 to 255 for the colour components.
        const auto c = static_cast<BYTE>(i);
        // i % 2 alternates solid and gradient fills, so a fill brush is made and deleted on
        // alternate rounds.
        label.SetForeColor(RGB(c, 0, 0)).SetFill(RGB(0, c, 0), RGB(0, 0, c), i % 2).SetBold(i % 3);
        label.SetTransparentMode(i % 5 == 0).SetRotation(i % 360, i % 7 == 0).SetRelief(i % 2, i % 4 < 2);
        label.SetPointSize(8 + i % 5);
        // Both messages go straight to the label, to drive its system-colour and blink-timer
        // handling on each round.
        SendMessage(label.GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
        SendMessage(label.GetSafeHwnd(), WM_TIMER, BLINK_TIMER_ID, 0);
    }
    // A solid fill again, so the count is taken in the same state as the baseline, which included
    // one fill brush.
    label.SetFill(RGB(0, 0, 128), 0, FALSE);
    EXPECT_EQ(gdi::live_object_count(), objects);
}

} // namespace
