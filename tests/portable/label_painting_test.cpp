// CStyledLabel's painting, in pixels, on either platform: the banded gradient to the column, and
// what the label shows for each background, layout style, blink phase, relief and rotation,
// compared with the same drawing done directly with the platform's calls, so that the platform's
// own font rasterisation is on both sides of every comparison.
#include "tests/controls/label_support.h"
#include "tests/portable/desktop.h"

#include <string>
#include <vector>

namespace {

using test::memory_dc;
using test::probe_label;
using test::reference_text;

// Green marks pixels that nothing should draw; any of it left afterwards was not touched.
constexpr COLORREF untouched = RGB(0, 255, 0);

void fill(HDC dc, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    // 1000×1000 covers every context these tests fill; the largest is 480×30.
    const RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

struct band {
    // Both ends of a band are inclusive: {2, 3} is two columns.
    int first, last; // columns
    COLORREF colour;
};

// Runs of equal colour along one row.
int runs_along(const memory_dc& dc, int y, int left, int right) {
    int runs = 0;
    // The first column always starts a run, and each change of colour from the pixel before starts
    // another. For example, 250 columns in 100 distinct bands give 100 runs.
    for (int x = left; x < right; ++x) runs += x == left || dc.at(x, y) != dc.at(x - 1, y);
    return runs;
}

// The label's face brush is the system's button face: the platform is up, as for a program.
class LabelGradient : public test::desktop {};

TEST_F(LabelGradient, BandsFollowTheWorkedExamples) {
    // `bands` is the number of runs expected along the top row. `expected` lists a few bands by
    // their columns and colour.
    struct gradient_case {
        const char* name;
        RECT rect;
        COLORREF start, end;
        int bands;
        std::vector<band> expected;
        // clang-format off
    } cases[] = {
        {"250 wide, black to red", {0, 0, 250, 6}, RGB(0, 0, 0), RGB(255, 0, 0), 100,
         {{0, 1, RGB(0, 0, 0)}, {2, 3, RGB(2, 0, 0)}, {4, 5, RGB(5, 0, 0)}, {198, 249, RGB(252, 0, 0)}}},
        {"252 wide: the last band takes the remainder", {0, 0, 252, 6}, RGB(0, 0, 0), RGB(255, 0, 0), 100,
         {{0, 1, RGB(0, 0, 0)}, {196, 197, RGB(249, 0, 0)}, {198, 251, RGB(252, 0, 0)}}},
        {"60 wide: one band per column", {0, 0, 60, 6}, RGB(0, 0, 0), RGB(255, 0, 0), 60,
         {{0, 0, RGB(0, 0, 0)},
          {1, 1, RGB(4, 0, 0)},
          {2, 2, RGB(8, 0, 0)},
          {3, 3, RGB(12, 0, 0)},
          {4, 4, RGB(17, 0, 0)},
          {59, 59, RGB(250, 0, 0)}}},
        {"450 wide, white to navy", {0, 0, 450, 6}, RGB(255, 255, 255), RGB(0, 0, 128), 100,
         {{0, 3, RGB(255, 255, 255)},
          {4, 7, RGB(252, 252, 253)},
          {8, 11, RGB(249, 249, 252)},
          {396, 449, RGB(2, 2, 129)}}},
        // A step of -652.8 is cut towards zero: -653 would make band 20 203.
        {"white to black", {0, 0, 200, 6}, RGB(255, 255, 255), RGB(0, 0, 0), 100, {{40, 41, RGB(204, 204, 204)}}},
        {"1 wide", {0, 0, 1, 6}, RGB(10, 20, 30), RGB(200, 100, 0), 1, {{0, 0, RGB(10, 20, 30)}}},
        {"0 wide", {0, 0, 0, 6}, RGB(10, 20, 30), RGB(200, 100, 0), 0, {}},
        {"not at the origin", {10, 5, 260, 25}, RGB(0, 0, 0), RGB(255, 0, 0), 100,
         {{10, 11, RGB(0, 0, 0)}, {12, 13, RGB(2, 0, 0)}, {208, 259, RGB(252, 0, 0)}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled green and larger than every case's rectangle, so drawing outside the rectangle
        // would show in the count below.
        memory_dc dc(480, 30, untouched);
        const HGDIOBJ brush_before = GetCurrentObject(dc.dc(), OBJ_BRUSH);
        // Taken before the label is made, so the label's own objects count in the comparison
        // below.
        const std::size_t objects = test::gdi_objects();
        probe_label label;
        // GRADIENT_MAX_BANDS is passed in every case; the expected run counts show how width and a
        // zero-wide rectangle bring the band count down.
        label.PaintGradient(CDC::FromHandle(dc.dc()), &c.rect, c.start, c.end, GRADIENT_MAX_BANDS);

        const RECT& r = c.rect;
        // Only rows from the top to the one above the bottom are checked against the bands; the
        // bottom row is checked separately below.
        for (const band& b : c.expected)
            for (int x = b.first; x <= b.last; ++x)
                for (int y = r.top; y < r.bottom - 1; ++y) ASSERT_EQ(dc.at(x, y), b.colour) << x << ", " << y;
        // The zero-wide case has no columns and so no runs to count.
        if (c.bands > 0) {
            EXPECT_EQ(runs_along(dc, r.top, r.left, r.right), c.bands);
        }
        // The bands end at the right edge and miss the bottom row; nothing outside is touched.
        const int inside = (r.right - r.left) * (r.bottom - 1 - r.top);
        EXPECT_EQ(dc.count(untouched), 480 * 30 - inside);
        for (int x = r.left; x < r.right; ++x) EXPECT_EQ(dc.at(x, r.bottom - 1), untouched);
        // The null pen stays selected, even when nothing was drawn; the brush is put back and
        // every band brush deleted.
        EXPECT_EQ(GetCurrentObject(dc.dc(), OBJ_PEN), GetStockObject(NULL_PEN));
        EXPECT_EQ(GetCurrentObject(dc.dc(), OBJ_BRUSH), brush_before);
        // The count passing shows that no band brush outlives the call.
        EXPECT_TRUE(test::holds_objects(objects + 1)); // the label's face brush
    }
}

// Each case binds a probe label to a window the fixture provides. shows and count_shown compare
// what that window shows against an expected context.
class LabelPainting : public test::label_window<test::desktop> {
protected:
    static constexpr COLORREF yellow = RGB(255, 255, 160), navy = RGB(0, 0, 128), red = RGB(220, 0, 0),
                              grey = RGB(128, 128, 128), white = RGB(255, 255, 255), black = RGB(0, 0, 0);
};

// Each style is checked against DrawText with the listed format in the label's own font and
// colours. A mismatch shows which format the label actually used.
TEST_F(LabelPainting, TextIsLaidOutByTheStyle) {
    const char* words = "Alpha beta gamma delta epsilon";
    struct layout_case {
        const char* name;
        DWORD style;
        const char* text;
        UINT format;
        // clang-format off
    } cases[] = {
        {"SS_LEFT wraps from the top left", SS_LEFT, words, DT_WORDBREAK},
        {"SS_CENTER", SS_CENTER, words, DT_CENTER | DT_WORDBREAK},
        {"SS_RIGHT", SS_RIGHT, words, DT_RIGHT | DT_WORDBREAK},
        {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP, words, DT_LEFT},
        {"SS_SIMPLE wraps from the top left", SS_SIMPLE, words, DT_WORDBREAK},
        {"centred image: a lone line feed stays on one line", SS_LEFT | SS_CENTERIMAGE, "one\ntwo",
         DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {"centred image: CR LF breaks lines from the top", SS_LEFT | SS_CENTERIMAGE, "one\r\ntwo", DT_CENTER},
        {"centred image overrides SS_RIGHT", SS_RIGHT | SS_CENTERIMAGE, "right", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {"prefixes are marked whatever SS_NOPREFIX says", SS_LEFT | SS_NOPREFIX, "&File && &more", DT_WORDBREAK},
        {"rotation without turning draws upright", SS_LEFT, words, DT_WORDBREAK},
        {"empty text leaves the background", SS_LEFT, "", DT_WORDBREAK},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe_label label;
        // The label's client area is 120×60, the size of the expected context.
        bind(label, {10, 10, 130, 70}, c.style, c.text);
        label.SetFill(yellow, 0, FALSE).SetForeColor(navy);
        // The case is picked by its name. The FALSE leaves the text unturned, which is why its
        // reference is the plain upright wrapped drawing.
        if (std::string(c.name).starts_with("rotation")) label.SetRotation(45, FALSE);
        memory_dc expected(120, 60, yellow);
        reference_text(expected.dc(), label.m_logFont, navy, c.text, {0, 0, 120, 60}, c.format);
        EXPECT_TRUE(shows(expected));
        // Each case is destroyed so the next binds a fresh label.
        label.DestroyWindow();
    }
}

TEST_F(LabelPainting, AnAmpersandIsAMnemonicOnTheDrawTextPath) {
    probe_label label;
    bind(label, {10, 10, 130, 40}, SS_LEFT, "&File && more");
    label.SetFill(yellow, 0, FALSE).SetForeColor(navy);
    memory_dc literal(120, 30, yellow);
    // The literal drawing must differ, and the drawing with prefix processing must match. Together
    // they show the ampersands are processed rather than drawn.
    reference_text(literal.dc(), label.m_logFont, navy, "&File && more", {0, 0, 120, 30}, DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_FALSE(shows(literal));
    memory_dc marked(120, 30, yellow);
    reference_text(marked.dc(), label.m_logFont, navy, "&File && more", {0, 0, 120, 30}, DT_WORDBREAK);
    EXPECT_TRUE(shows(marked));
}

TEST_F(LabelPainting, TheBackgroundIsTheFillTheFaceOrNothingWhenTransparent) {
    struct background_case {
        const char* name;
        std::function<void(probe_label&)> set;
        COLORREF expected;
        // clang-format off
    } cases[] = {
        {"face", [](probe_label&) {}, GetSysColor(COLOR_BTNFACE)},
        {"solid fill", [](probe_label& l) { l.SetFill(RGB(255, 0, 0), RGB(0, 0, 255), FALSE); }, RGB(255, 0, 0)},
        {"transparent", [](probe_label& l) { l.SetTransparentMode(TRUE); }, parent_colour},
        {"transparent with a fill brush",
         [](probe_label& l) { l.SetFill(RGB(255, 0, 0), 0, FALSE).SetTransparentMode(TRUE); }, parent_colour},
        {"transparent with a gradient",
         [](probe_label& l) { l.SetFill(RGB(255, 0, 0), RGB(0, 0, 255), TRUE).SetTransparentMode(TRUE); },
         parent_colour},
        {"opaque again after transparent",
         [](probe_label& l) { l.SetFill(RGB(255, 0, 0), 0, FALSE).SetTransparentMode(TRUE).SetTransparentMode(FALSE); },
         RGB(255, 0, 0)},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe_label label;
        bind(label, {10, 10, 130, 40}, SS_LEFT, "Some text");
        c.set(label);
        memory_dc expected(120, 30, c.expected);
        // The reference text uses the label's own text colour, since only the background varies
        // between cases.
        reference_text(expected.dc(), label.m_logFont, label.m_crText, "Some text", {0, 0, 120, 30}, DT_WORDBREAK);
        EXPECT_TRUE(shows(expected));
        // With no text, nothing but the background.
        label.SetCaption("");
        // With the caption empty, all 120 × 30 = 3600 pixels must be the expected background.
        EXPECT_EQ(count_shown(c.expected, 120, 30), 120 * 30);
        label.DestroyWindow();
    }
}

TEST_F(LabelPainting, AGradientLabelShowsItsBandsAndLeavesTheBottomRowToTheBitmap) {
    probe_label label;
    // Here the label's client area is 250×20, matching the 250-wide worked example, at (10, 10) in
    // the window.
    bind(label, {10, 10, 260, 30}, SS_LEFT, "");
    label.SetFill(RGB(0, 0, 0), RGB(255, 0, 0), TRUE);
    pump();
    const band expected[] = {
        {0, 1, RGB(0, 0, 0)}, {2, 3, RGB(2, 0, 0)}, {4, 5, RGB(5, 0, 0)}, {198, 249, RGB(252, 0, 0)}};
    for (const band& b : expected)
        for (int x = b.first; x <= b.last; ++x)
            for (int y = 0; y < 19; ++y) ASSERT_EQ(shown(top, 10 + x, 10 + y), b.colour) << x << ", " << y;
    // A new off-screen bitmap is black, on the real platform too, and the bands leave its last row.
    for (int x = 0; x < 250; ++x) EXPECT_EQ(shown(top, 10 + x, 29), RGB(0, 0, 0)) << x;
    // A new fill must repaint: the first column turns white, and the bottom row stays black.
    label.SetFill(RGB(255, 255, 255), RGB(0, 0, 128), TRUE);
    pump();
    EXPECT_EQ(shown(top, 10, 10), RGB(255, 255, 255));
    EXPECT_EQ(shown(top, 10, 29), RGB(0, 0, 0));
}

// What the text looks like in each blink phase and with the relief pass: a background, the
// text in one colour, and the relief over it in another, one pixel off.
TEST_F(LabelPainting, TextColourFollowsTheBlinkPhaseAndTheReliefPassKeepsItsOwn) {
    struct phase_case {
        const char* name;
        std::function<void(probe_label&)> set;
        std::function<void(HDC, probe_label&)> background;
        COLORREF text;
        // The offset is applied to both x and y of the relief drawing, in pixels.
        int relief_offset; // 0: no relief pass
        // clang-format off
    } cases[] = {
        {"hidden on a solid fill: the fill colour",
         [](probe_label& l) { l.SetFill(yellow, 0, FALSE).BlinkText(TRUE); },
         [](HDC dc, probe_label&) { fill(dc, yellow); }, yellow, 0},
        {"hidden on the face: black", [](probe_label& l) { l.BlinkText(TRUE); },
         [](HDC dc, probe_label&) { fill(dc, GetSysColor(COLOR_BTNFACE)); }, black, 0},
        {"hidden on a gradient: black",
         [](probe_label& l) { l.SetFill(yellow, navy, TRUE).BlinkText(TRUE); },
         [](HDC dc, probe_label& l) {
             const RECT r{0, 0, 120, 30};
             // Filled black first so the gradient's untouched bottom row matches the label's black
             // bitmap row.
             fill(dc, black);
             l.PaintGradient(CDC::FromHandle(dc), &r, yellow, navy, GRADIENT_MAX_BANDS);
         },
         black, 0},
        {"hidden, transparent without a fill: black", [](probe_label& l) { l.SetTransparentMode(TRUE).BlinkText(TRUE); },
         [](HDC dc, probe_label&) { fill(dc, parent_colour); }, black, 0},
        {"hidden, transparent with a fill brush: the fill colour over the parent",
         [](probe_label& l) { l.SetFill(yellow, 0, FALSE).SetTransparentMode(TRUE).BlinkText(TRUE); },
         [](HDC dc, probe_label&) { fill(dc, parent_colour); }, yellow, 0},
        {"hidden with relief: the relief still shows",
         [](probe_label& l) { l.SetFill(yellow, 0, FALSE).SetRelief(TRUE, TRUE).BlinkText(TRUE); },
         [](HDC dc, probe_label&) { fill(dc, yellow); }, yellow, 1},
        {"shown phase: the text colour",
         [](probe_label& l) {
             l.SetFill(yellow, 0, FALSE).BlinkText(TRUE);
             // A blink timer tick flips the phase to shown, so the text takes its red colour.
             SendMessage(l.GetSafeHwnd(), WM_TIMER, BLINK_TIMER_ID, 0);
         },
         [](HDC dc, probe_label&) { fill(dc, yellow); }, red, 0},
        {"background blinking does not hide the text",
         [](probe_label& l) { l.SetFill(yellow, 0, FALSE).BlinkBackground(TRUE); },
         [](HDC dc, probe_label&) { fill(dc, yellow); }, red, 0},
        {"relief down and right", [](probe_label& l) { l.SetFill(grey, 0, FALSE).SetForeColor(black).SetRelief(TRUE, TRUE); },
         [](HDC dc, probe_label&) { fill(dc, grey); }, black, 1},
        {"relief up and left", [](probe_label& l) { l.SetFill(grey, 0, FALSE).SetForeColor(black).SetRelief(TRUE, FALSE); },
         [](HDC dc, probe_label&) { fill(dc, grey); }, black, -1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe_label label;
        bind(label, {10, 10, 130, 40}, SS_LEFT, "Blink &me");
        // Red text and a white relief are set before each case, so the colour in `text` says which
        // one each case leaves showing.
        label.SetForeColor(red).SetReliefColor(white);
        c.set(label);
        label.Redraw(); // blinking itself does not repaint
        // Left unfilled here; each case's background function paints it.
        memory_dc expected(120, 30);
        c.background(expected.dc(), label);
        // The text is drawn first, and the relief over it, shifted by the offset, as the label is
        // expected to layer them.
        reference_text(expected.dc(), label.m_logFont, c.text, "Blink &me", {0, 0, 120, 30}, DT_WORDBREAK);
        if (c.relief_offset != 0)
            reference_text(expected.dc(), label.m_logFont, white, "Blink &me",
                           {c.relief_offset, c.relief_offset, 120 + c.relief_offset, 30 + c.relief_offset},
                           DT_WORDBREAK);
        EXPECT_TRUE(shows(expected));
        label.DestroyWindow();
    }
}

TEST_F(LabelPainting, RotatedTextStartsItsBaselineAtTheCentreAndIgnoresLayoutAndRelief) {
    struct rotated_case {
        const char* name;
        int angle;
        DWORD style;
        bool relief;
        bool transparent;
        // clang-format off
    } cases[] = {
        {"level", 0, SS_LEFT, false, false},
        {"upright, with relief and a centred image", 90, SS_RIGHT | SS_CENTERIMAGE, true, false},
        {"45 degrees, transparent", 45, SS_CENTER, false, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe_label label;
        bind(label, {10, 10, 211, 51}, c.style, "A&B one run");
        label.SetFill(yellow, 0, FALSE).SetForeColor(navy).SetRelief(c.relief, TRUE).SetRotation(c.angle, TRUE);
        if (c.transparent) label.SetTransparentMode(TRUE);
        RECT client{};
        GetClientRect(label.GetSafeHwnd(), &client);
        // The client area must be 201×41 for the reference baseline to start at (100, 20), that is
        // 201/2 and 41/2 cut down.
        ASSERT_EQ(client.right, 201);
        ASSERT_EQ(client.bottom, 41);
        memory_dc expected(201, 41, c.transparent ? parent_colour : yellow);
        HFONT font = CreateFontIndirect(&label.m_logFont);
        HGDIOBJ old = SelectObject(expected.dc(), font);
        SetBkMode(expected.dc(), TRANSPARENT);
        SetTextColor(expected.dc(), navy);
        // With TA_BASELINE, (100, 20) is where the baseline starts, not the top left of the text.
        SetTextAlign(expected.dc(), TA_LEFT | TA_BASELINE);
        // TextOut does no prefix processing, so "A&B" is drawn with its ampersand. Eleven is the
        // length of the text. The same reference serves every style and relief setting.
        TextOut(expected.dc(), 100, 20, "A&B one run", 11);
        SelectObject(expected.dc(), old);
        DeleteObject(font);
        EXPECT_TRUE(shows(expected));
        label.DestroyWindow();
    }
}

} // namespace
