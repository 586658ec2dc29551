// TextOut: alignment about the reference point, turning by the font's escapement, background
// modes, text colour, underline and strike-out. See SEMANTICS.md, "TextOut".
#include "tests/gdi/text_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using test::extent;
using test::ink_box;
using test::logfont;
using test::metrics;
using test::selected_font;
using test::to_string;

// clear() and ink_box() compare against white, so every case starts from and measures against a
// white page; black is the stroke colour that full_rows and full_columns look for in the underline
// test.
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);

// Sets escapement and orientation to the same tenths of a degree, so the run and each glyph turn
// together. The negative default height asks for a character height of 20 pixels, not a cell
// height.
LOGFONT turned_font(LONG tenths, LONG height = -20) {
    LOGFONT lf = logfont("Liberation Sans", height);
    lf.lfEscapement = tenths;
    lf.lfOrientation = tenths;
    return lf;
}

// Takes the box by value, so the caller's box stays as it was; OffsetRect moves all four edges by
// the same amount.
RECT shifted(RECT r, LONG dx, LONG dy) {
    OffsetRect(&r, dx, dy);
    return r;
}

// Checks each edge separately within `tolerance`. Every failure message shows both whole boxes, so
// a one-pixel rounding slip can be told apart from a misplaced run.
void expect_near_box(const RECT& actual, const RECT& expected, LONG tolerance, const std::string& what) {
    const std::string boxes = what + ": " + to_string(actual) + " vs " + to_string(expected);
    EXPECT_NEAR(actual.left, expected.left, tolerance) << boxes;
    EXPECT_NEAR(actual.top, expected.top, tolerance) << boxes;
    EXPECT_NEAR(actual.right, expected.right, tolerance) << boxes;
    EXPECT_NEAR(actual.bottom, expected.bottom, tolerance) << boxes;
}

TEST(TextOut, AlignmentPlacesTheRunAboutTheReferencePoint) {
    test::memory_dc m(300, 140);
    selected_font f(m.dc(), turned_font(0));
    SetBkMode(m.dc(), TRANSPARENT);
    const TEXTMETRIC tm = metrics(m.dc());
    const LONG w = extent(m.dc(), "HHH").cx;
    const int x = 150, y = 70;

    SetTextAlign(m.dc(), TA_LEFT | TA_BASELINE);
    TextOut(m.dc(), x, y, "HHH", 3);
    // Every other alignment must give this same ink box, only moved. So `base` is taken once with
    // left/baseline, the alignment the offsets in `cases` are measured from.
    const RECT base = ink_box(m, white);
    // H stands on the baseline: its ink ends on the row above y and starts within its bearing of x.
    EXPECT_EQ(base.bottom, y);
    EXPECT_GE(base.left, x);
    EXPECT_LE(base.left, x + 3);

    // The offset the ink moves from `base`. TA_TOP puts the cell's top at y, so the baseline drops
    // by tmAscent. TA_BOTTOM lifts it by tmDescent. TA_RIGHT puts the end of the advance at x
    // (-w). TA_CENTER shifts by -w/2 with integer division, so w = 45 gives -22.
    struct align_case {
        UINT align;
        LONG dx, dy;
    } cases[] = {
        {TA_LEFT | TA_TOP, 0, tm.tmAscent},        {TA_CENTER | TA_TOP, -w / 2, tm.tmAscent},
        {TA_RIGHT | TA_TOP, -w, tm.tmAscent},      {TA_LEFT | TA_BASELINE, 0, 0},
        {TA_CENTER | TA_BASELINE, -w / 2, 0},      {TA_RIGHT | TA_BASELINE, -w, 0},
        {TA_LEFT | TA_BOTTOM, 0, -tm.tmDescent},   {TA_CENTER | TA_BOTTOM, -w / 2, -tm.tmDescent},
        {TA_RIGHT | TA_BOTTOM, -w, -tm.tmDescent},
    };
    for (const auto& c : cases) {
        // ink_box scans the whole DC, so the previous case's ink must be wiped first.
        m.clear(white);
        SetTextAlign(m.dc(), c.align);
        ASSERT_TRUE(TextOut(m.dc(), x, y, "HHH", 3));
        EXPECT_EQ(to_string(ink_box(m, white)), to_string(shifted(base, c.dx, c.dy))) << "align " << c.align;
    }
}

TEST(TextOut, RightAnglesTurnTheRunAboutTheReferencePoint) {
    test::memory_dc m(300, 300);
    const int x = 150, y = 150;
    RECT upright{};
    LONG w = 0, ascent = 0;
    {
        selected_font f(m.dc(), turned_font(0));
        SetBkMode(m.dc(), TRANSPARENT);
        SetTextAlign(m.dc(), TA_LEFT | TA_BASELINE);
        // Measured once at the upright angle, relative to (x, y), inside its own scope so the
        // upright font is deselected before the turned cases select theirs.
        TextOut(m.dc(), x, y, "HHHT", 4);
        upright = shifted(ink_box(m, white), -x, -y);
        w = extent(m.dc(), "HHHT").cx;
        ascent = metrics(m.dc()).tmAscent;
    }
    // Where the upright ink box goes when turned counter-clockwise about (x, y).
    const LONG l = upright.left, t = upright.top, r = upright.right, b = upright.bottom;
    // A counter-clockwise quarter turn on a y-down screen maps an offset (u, v) to (v, -u). For
    // example, upright {1, -14, 60, 0} becomes {x-14, y-60, x, y-1} at 900. 4500 must behave as
    // 900 (wrapping at 3600), and -900 as 2700.
    struct turn_case {
        LONG tenths;
        RECT expected;
    } cases[] = {
        {900, {x + t, y - r, x + b, y - l}},  {1800, {x - r, y - b, x - l, y - t}},
        {2700, {x - b, y + l, x - t, y + r}}, {3600 + 900, {x + t, y - r, x + b, y - l}},
        {-900, {x - b, y + l, x - t, y + r}},
    };
    for (const auto& c : cases) {
        m.clear(white);
        // Declared in the loop body, so each turned font is deselected at the end of its
        // iteration, before the next one is made.
        selected_font f(m.dc(), turned_font(c.tenths));
        ASSERT_TRUE(TextOut(m.dc(), x, y, "HHHT", 4));
        expect_near_box(ink_box(m, white), c.expected, 1, std::to_string(c.tenths));
    }

    // At 90 degrees the run goes up from the reference point, its letters' tops to the left.
    m.clear(white);
    // Bounds the 90-degree ink by the metrics: right edge at most a pixel left of x, left edge
    // within the ascent, top within the advance, and the box taller than it is wide.
    selected_font f(m.dc(), turned_font(900));
    TextOut(m.dc(), x, y, "HHHT", 4);
    const RECT ink = ink_box(m, white);
    EXPECT_LE(ink.right, x);
    EXPECT_GE(ink.right, x - 1);
    EXPECT_GE(ink.left, x - ascent);
    EXPECT_GE(ink.top, y - w);
    EXPECT_LE(ink.bottom, y);
    EXPECT_LT(ink.right - ink.left, ink.bottom - ink.top);
}

// The darkness-weighted centre of the ink, relative to (x, y).
struct centre {
    double x, y;
};
// Weights each pixel by 255 minus its red channel, so white counts 0 and black 255. Each pixel
// counts at its centre (+0.5). A blank DC gives (0, 0), not a division by zero. One black pixel at
// (150, 140) with x = y = 150 gives (0.5, -9.5).
centre ink_centre(const test::memory_dc& m, int x, int y) {
    double sx = 0, sy = 0, total = 0;
    for (int py = 0; py < m.height(); ++py)
        for (int px = 0; px < m.width(); ++px) {
            const double weight = 255 - GetRValue(m.at(px, py));
            sx += weight * (px + 0.5 - x);
            sy += weight * (py + 0.5 - y);
            total += weight;
        }
    return total > 0 ? centre{sx / total, sy / total} : centre{0, 0};
}

// Compares darkness centres rather than boxes, because at an oblique angle the ink box is not the
// turned upright box, but the centre of the ink turns exactly with the run.
TEST(TextOut, AnyAngleTakesAlignmentAlongAndAcrossTheTurnedBaseline) {
    test::memory_dc m(300, 300);
    const int x = 150, y = 150;
    for (UINT align : {TA_LEFT | TA_BASELINE, TA_CENTER | TA_BASELINE, TA_RIGHT | TA_TOP, TA_CENTER | TA_BOTTOM}) {
        // The alignment stays in the DC across font selections, so it is set once for both the
        // upright and the turned draws.
        SetTextAlign(m.dc(), align);
        m.clear(white);
        centre upright{};
        {
            selected_font f(m.dc(), turned_font(0));
            TextOut(m.dc(), x, y, "Turning", 7);
            upright = ink_centre(m, x, y);
        }
        for (LONG tenths : {300, 450, 1350, 3150}) {
            m.clear(white);
            selected_font f(m.dc(), turned_font(tenths));
            ASSERT_TRUE(TextOut(m.dc(), x, y, "Turning", 7));
            // Tenths of a degree to radians: 450 gives pi/4. At 900 the formula below maps (cx,
            // cy) to (cy, -cx), agreeing with the right-angle test. The 1.5-pixel tolerance
            // absorbs antialiasing.
            const double a = tenths * 3.14159265358979323846 / 1800.0;
            // Counter-clockwise on a screen whose y grows downwards.
            const centre expected{upright.x * std::cos(a) + upright.y * std::sin(a),
                                  -upright.x * std::sin(a) + upright.y * std::cos(a)};
            const centre got = ink_centre(m, x, y);
            EXPECT_NEAR(got.x, expected.x, 1.5) << "align " << align << " at " << tenths;
            EXPECT_NEAR(got.y, expected.y, 1.5) << "align " << align << " at " << tenths;
        }
    }
}

// Every pixel of `box` differs from `background`, every pixel outside it equals it.
void expect_exactly_covered(const test::memory_dc& m, const RECT& box, COLORREF background) {
    // Counts both kinds of mismatch over the whole DC instead of stopping at the first. The box is
    // half-open, so its right and bottom edges lie outside it.
    int inside_untouched = 0, outside_touched = 0;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            const bool touched = m.at(x, y) != background;
            inside_untouched += inside && !touched;
            outside_touched += !inside && touched;
        }
    EXPECT_EQ(inside_untouched, 0) << to_string(box);
    EXPECT_EQ(outside_touched, 0) << to_string(box);
}

TEST(TextOut, OpaqueFillsTheCellBoxTransparentLeavesTheBackground) {
    constexpr COLORREF yellow = RGB(255, 255, 0);
    test::memory_dc m(200, 200);
    // The background colour stays in the DC, so setting it once serves every case.
    SetBkColor(m.dc(), yellow);
    const int x = 100, y = 100;
    struct mode_case {
        LONG tenths;
        UINT align;
    } cases[] = {{0, TA_LEFT | TA_TOP},
                 {0, TA_RIGHT | TA_BASELINE},
                 {900, TA_LEFT | TA_BASELINE},
                 {1800, TA_LEFT | TA_TOP},
                 {2700, TA_CENTER | TA_BASELINE}};
    for (const auto& c : cases) {
        selected_font f(m.dc(), turned_font(c.tenths));
        const TEXTMETRIC tm = metrics(m.dc());
        const LONG w = extent(m.dc(), "Box it").cx, a = tm.tmAscent, d = tm.tmDescent;
        SetTextAlign(m.dc(), c.align);
        // The expected cell for each case. At 900 the run rises w from y, with the ascent left of
        // x and the descent right of it. At 1800 with TA_TOP, the cell hangs left and up from the
        // point. At 2700 centred, w/2 lies above y and w - w/2 below it, so w = 51 gives 25 and
        // 26.
        RECT cell{};
        if (c.tenths == 0 && c.align == (TA_LEFT | TA_TOP)) cell = {x, y, x + w, y + tm.tmHeight};
        if (c.tenths == 0 && c.align == (TA_RIGHT | TA_BASELINE)) cell = {x - w, y - a, x, y + d};
        if (c.tenths == 900) cell = {x - a, y - w, x + d, y};
        if (c.tenths == 1800) cell = {x - w, y - tm.tmHeight, x, y};
        if (c.tenths == 2700) cell = {x - d, y - w / 2, x + a, y + w - w / 2};

        m.clear(white);
        SetBkMode(m.dc(), OPAQUE);
        ASSERT_TRUE(TextOut(m.dc(), x, y, "Box it", 6));
        expect_exactly_covered(m, cell, white);
        // Glyph ink covers part of the cell, so only more than half of it is required to show the
        // yellow background.
        EXPECT_GT(m.count(yellow), w * tm.tmHeight / 2) << c.tenths;

        m.clear(white);
        SetBkMode(m.dc(), TRANSPARENT);
        ASSERT_TRUE(TextOut(m.dc(), x, y, "Box it", 6));
        EXPECT_EQ(m.count(yellow), 0) << c.tenths;
        EXPECT_TRUE(test::has_ink(ink_box(m, white, cell))) << c.tenths;
        // Equal boxes with and without the `cell` limit mean no ink lies outside the cell.
        EXPECT_EQ(to_string(ink_box(m, white)), to_string(ink_box(m, white, cell))) << "ink stays in the cell";
    }
}

TEST(TextOut, GlyphsAreBlendedInTheTextColour) {
    constexpr COLORREF ink = RGB(200, 30, 60), paper = RGB(10, 120, 250);
    test::memory_dc m(160, 40, paper);
    selected_font f(m.dc(), logfont("Liberation Sans", -20, FW_BOLD));
    SetBkMode(m.dc(), TRANSPARENT);
    SetTextColor(m.dc(), ink);
    TextOut(m.dc(), 4, 4, "Colour Il", 9);
    // Bold stems are wider than the antialiased edge, so more than 40 pixels must carry the exact
    // text colour.
    EXPECT_GT(m.count(ink), 40) << "the stems are fully covered";
    // Edge pixels lie between the background and the text colour, channel by channel.
    int outside_the_blend = 0;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            const COLORREF p = m.at(x, y);
            // Inclusive and order-free, because ink is above paper in red but below it in green
            // and blue. Here R must lie in 10..200, G in 30..120 and B in 60..250.
            auto between = [](int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); };
            outside_the_blend += !between(GetRValue(p), GetRValue(ink), GetRValue(paper)) ||
                                 !between(GetGValue(p), GetGValue(ink), GetGValue(paper)) ||
                                 !between(GetBValue(p), GetBValue(ink), GetBValue(paper));
        }
    EXPECT_EQ(outside_the_blend, 0);
}

// Rows (or, for vertical runs, columns) whose pixels are all exactly `ink` along the whole run.
std::vector<int> full_rows(const test::memory_dc& m, LONG from, LONG to, COLORREF ink) {
    std::vector<int> rows;
    for (int y = 0; y < m.height(); ++y) {
        bool full = true;
        // Stops a row at its first other pixel. An empty range (from >= to) counts every row as
        // full.
        for (LONG x = from; x < to && full; ++x) full = m.at(x, y) == ink;
        if (full) rows.push_back(y);
    }
    return rows;
}
std::vector<int> full_columns(const test::memory_dc& m, LONG from, LONG to, COLORREF ink) {
    std::vector<int> columns;
    for (int x = 0; x < m.width(); ++x) {
        bool full = true;
        // The same scan turned a right angle: a column is full when every pixel from `from` to
        // `to` in it is exactly `ink`.
        for (LONG y = from; y < to && full; ++y) full = m.at(x, y) == ink;
        if (full) columns.push_back(x);
    }
    return columns;
}

TEST(TextOut, UnderlineAndStrikeOutSpanTheRun) {
    test::memory_dc m(240, 240);
    SetBkMode(m.dc(), TRANSPARENT);
    SetTextAlign(m.dc(), TA_LEFT | TA_BASELINE);
    const int x = 20, y = 120;
    struct line_case {
        BYTE underline, strikeout;
        int below, above; // full rows expected under and over the baseline
    } cases[] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}};
    for (const auto& c : cases) {
        LOGFONT lf = logfont("Liberation Sans", -20);
        lf.lfUnderline = c.underline;
        lf.lfStrikeOut = c.strikeout;
        {
            selected_font f(m.dc(), lf);
            const TEXTMETRIC tm = metrics(m.dc());
            const LONG w = extent(m.dc(), "a u v").cx;
            m.clear(white);
            TextOut(m.dc(), x, y, "a u v", 5);
            int below = 0, above = 0;
            // A full row at or below the baseline counts as underline, one above it as strike-out,
            // and each must lie inside the cell's vertical span.
            for (int row : full_rows(m, x, x + w, black)) {
                EXPECT_GT(row, y - tm.tmAscent);
                EXPECT_LT(row, y + tm.tmDescent);
                (row >= y ? below : above) += 1;
            }
            EXPECT_EQ(below > 0, c.below > 0) << int(c.underline) << int(c.strikeout);
            EXPECT_EQ(above > 0, c.above > 0) << int(c.underline) << int(c.strikeout);
            // The stroke ends with the run: nothing beyond its last advance.
            if (c.underline || c.strikeout) {
                EXPECT_LE(ink_box(m, white).right, x + w);
            }
        }
        // Turned a right angle, the strokes turn with the run: full columns beside the baseline.
        lf.lfEscapement = 900;
        selected_font f(m.dc(), lf);
        const LONG w = extent(m.dc(), "a u v").cx;
        m.clear(white);
        TextOut(m.dc(), x + 100, y, "a u v", 5);
        int below = 0, above = 0;
        // Scans the 90-degree run's length upwards from y. A full column at or right of the
        // reference x lies below the turned baseline, the side the descent faced in the opaque
        // test.
        for (int column : full_columns(m, y - w, y, black)) (column >= x + 100 ? below : above) += 1;
        EXPECT_EQ(below > 0, c.below > 0) << "turned " << int(c.underline) << int(c.strikeout);
        EXPECT_EQ(above > 0, c.above > 0) << "turned " << int(c.underline) << int(c.strikeout);
    }
}

TEST(TextOut, ViewportOriginShiftsTheText) {
    test::memory_dc shifted_dc(120, 40), plain(120, 40);
    selected_font f1(shifted_dc.dc(), logfont("MS Sans Serif", -11));
    selected_font f2(plain.dc(), logfont("MS Sans Serif", -11));
    // Origin (7, 5) maps logical (10, 10) to device (17, 15), where `plain` draws.
    SetViewportOrgEx(shifted_dc.dc(), 7, 5, nullptr);
    TextOut(shifted_dc.dc(), 10, 10, "Origin", 6);
    TextOut(plain.dc(), 17, 15, "Origin", 6);
    SetViewportOrgEx(shifted_dc.dc(), 0, 0, nullptr); // reading back goes through the origin too
    // Without ink in `plain`, two blank DCs would match and the comparison would prove nothing.
    EXPECT_TRUE(test::has_ink(ink_box(plain, white)));
    EXPECT_TRUE(test::same_pixels(shifted_dc, plain));
}

TEST(TextOut, BadArgumentsFailAndExtremePositionsAreHarmless) {
    test::memory_dc m(40, 20);
    // A null DC, a negative count and a null string with a nonzero count each make the call return
    // false.
    EXPECT_FALSE(TextOut(nullptr, 0, 0, "A", 1));
    EXPECT_FALSE(TextOut(m.dc(), 0, 0, "A", -1));
    EXPECT_FALSE(TextOut(m.dc(), 0, 0, nullptr, 2));
    // With a count of zero, the call succeeds even with a null string.
    EXPECT_TRUE(TextOut(m.dc(), 0, 0, nullptr, 0));
    EXPECT_TRUE(TextOut(m.dc(), 0, 0, "", 0));
    EXPECT_EQ(m.count(white), 40 * 20) << "an empty run draws nothing, not even its background";
    for (LONG tenths : {0, 450}) {
        selected_font f(m.dc(), turned_font(tenths));
        // Reference points off the DC and at both ends of the int range, upright and at 45
        // degrees. Only a true return is required; nothing is checked about what lands on the DC.
        for (POINT p : {POINT{-5, -5}, POINT{INT_MAX, INT_MAX}, POINT{INT_MIN, INT_MIN}, POINT{INT_MAX, 10}})
            EXPECT_TRUE(TextOut(m.dc(), p.x, p.y, "Far away", 8));
    }
}

} // namespace
