// DrawText: line breaks, word wrapping, alignment in the rectangle, prefix characters, clipping
// and measuring. Where a layout decision is checked, the expected lines are drawn one by one with
// TextOut and compared pixel for pixel. See SEMANTICS.md, "DrawText".
#include "tests/gdi/text_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using test::extent;
using test::ink_box;
using test::logfont;
using test::metrics;
using test::selected_font;
using test::to_string;

// The memory contexts start out white, so white is the background that ink_box and ink_rows skip,
// and black is the colour the prefix underline is checked against.
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);

// Two sentences separated by one line feed. The wrapping test asserts that the first sentence
// alone is wider than 313 pixels in the bold 16-pixel face before relying on the wrap.
const char* const message = "The Corvantis will now be added to AutoCAD's command registration mechanism.\n"
                            "Therefore close all Autodesk products and proceed with the Next button ...";

// Greedy wrapping computed from word extents alone: words joined by single spaces while the
// line's extent fits the width, every line feed starting a new line.
std::vector<std::string> expected_lines(HDC dc, const std::string& text, LONG width) {
    // Each paragraph from getline ends by pushing its current line, even when the paragraph held
    // no words, so an empty paragraph becomes an empty string in the result.
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    std::string paragraph;
    // getline drops the line feed, and a trailing line feed gives no further paragraph: "ab\n"
    // yields the single line "ab".
    while (std::getline(paragraphs, paragraph)) {
        std::istringstream words(paragraph);
        std::string word, line;
        // operator>> skips any run of whitespace, so repeated spaces collapse to one in a
        // candidate and leading spaces are lost. The word-break edge cases therefore list their
        // expected lines by hand.
        while (words >> word) {
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The first word of a line is always taken, however wide, so a word wider than the
            // width stands on a line of its own. Example: at width 30, "one two" is too wide,
            // giving the lines "one" and "two".
            if (!line.empty() && extent(dc, candidate).cx > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        // The last line of the paragraph is pushed here, including when its final word just
        // fitted.
        lines.push_back(line);
    }
    return lines;
}

// The same lines drawn one under the other with TextOut from the rectangle's top-left corner.
void text_out_lines(HDC dc, const RECT& r, const std::vector<std::string>& lines) {
    // Top-left alignment makes each TextOut position the top-left corner of the line's cell, which
    // is where DrawText puts its lines. It is set on the context because the alignment persists
    // there.
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    const LONG h = metrics(dc).tmHeight;
    for (std::size_t i = 0; i < lines.size(); ++i)
        TextOut(dc, r.left, r.top + static_cast<int>(i) * h, lines[i].c_str(), static_cast<int>(lines[i].size()));
}

// Both contexts get the same face and a transparent background, so any pixel difference between
// them can only come from where the lines were broken or placed.
TEST(DrawText, NoticeMessageWrapsByWordsWithinTheRectangle) {
    test::memory_dc drawn(400, 200), reference(400, 200);
    selected_font f1(drawn.dc(), logfont("MS Sans Serif", -16, FW_BOLD));
    selected_font f2(reference.dc(), logfont("MS Sans Serif", -16, FW_BOLD));
    for (HDC dc : {drawn.dc(), reference.dc()}) SetBkMode(dc, TRANSPARENT);
    // The rectangle is 313 pixels wide and 133 pixels tall, with its top-left corner at (20, 20).
    const RECT rect{20, 20, 20 + 313, 20 + 133};
    const LONG h = metrics(drawn.dc()).tmHeight;

    const auto lines = expected_lines(drawn.dc(), message, 313);
    ASSERT_GT(extent(drawn.dc(), std::string(message).substr(0, std::string(message).find('\n'))).cx, 313)
        << "the first sentence alone must need wrapping for this test to mean anything";
    ASSERT_GE(lines.size(), 4u);
    // The lines must also fit vertically, or clipping at the rectangle's bottom would make the
    // pixel comparison say nothing about wrapping.
    ASSERT_LE(static_cast<LONG>(lines.size()) * h, 133) << "all lines fit in the rectangle";

    RECT r = rect;
    // Without DT_CALCRECT, DrawText returns the height of the text it drew, which is one cell
    // height per wrapped line.
    const int height = DrawText(drawn.dc(), message, -1, &r, DT_WORDBREAK);
    EXPECT_EQ(height, static_cast<int>(lines.size()) * h);
    text_out_lines(reference.dc(), rect, lines);
    EXPECT_TRUE(test::same_pixels(drawn, reference)) << "DrawText broke the lines elsewhere";

    // Every line has ink in its own band of rows, nothing below the last one, nothing past the edge.
    const auto rows = test::ink_rows(drawn, white);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bool any = false;
        const LONG band = rect.top + static_cast<LONG>(i) * h;
        // rows is indexed by surface row, so each band starts at rect.top plus i cell heights and
        // spans h rows.
        for (LONG y = band; y < band + h; ++y) any |= rows[y];
        EXPECT_TRUE(any) << "line " << i << ": " << lines[i];
    }
    // Every row from the end of the last band to the bottom of the surface must be free of ink.
    for (LONG y = rect.top + static_cast<LONG>(lines.size()) * h; y < drawn.height(); ++y) EXPECT_FALSE(rows[y]) << y;
    const RECT ink = ink_box(drawn, white);
    EXPECT_LE(ink.right, rect.right);
    EXPECT_GE(ink.left, rect.left);

    // Measuring gives the rectangle of what was drawn.
    RECT calc = rect;
    // Measuring with the same flags must give the same height. The rectangle it returns keeps its
    // top-left corner and shrinks its right edge to the widest line.
    EXPECT_EQ(DrawText(drawn.dc(), message, -1, &calc, DT_WORDBREAK | DT_CALCRECT), height);
    LONG widest = 0;
    for (const auto& line : lines) widest = std::max(widest, extent(drawn.dc(), line).cx);
    EXPECT_EQ(calc.left, rect.left);
    EXPECT_EQ(calc.top, rect.top);
    // The right edge comes from the widest line's extent, not from rect.right: for a 290-pixel
    // widest line it is 310.
    EXPECT_EQ(calc.right, rect.left + widest);
    EXPECT_EQ(calc.bottom, rect.top + static_cast<LONG>(lines.size()) * h);
    EXPECT_GE(ink.left, calc.left);
    EXPECT_GE(ink.top, calc.top);
    EXPECT_LE(ink.right, calc.right);
    EXPECT_LE(ink.bottom, calc.bottom);
}

// The left/top drawing gives the base ink box. Every other format must produce that same box,
// shifted by an offset computed from the text extent w and the cell height h.
TEST(DrawText, AlignmentPlacesTheTextInTheRectangle) {
    test::memory_dc m(300, 120);
    selected_font f(m.dc(), logfont("MS Sans Serif", -16));
    SetBkMode(m.dc(), TRANSPARENT);
    const RECT rect{30, 20, 250, 100};
    const LONG w = extent(m.dc(), "Placed").cx, h = metrics(m.dc()).tmHeight;

    RECT r = rect;
    EXPECT_EQ(DrawText(m.dc(), "Placed", -1, &r, DT_LEFT | DT_TOP), h);
    const RECT base = ink_box(m, white);
    EXPECT_GE(base.left, rect.left);
    EXPECT_LE(base.left, rect.left + 2) << "within the first glyph's bearing";
    EXPECT_GE(base.top, rect.top);
    EXPECT_LE(base.bottom, rect.top + h);

    // The rectangle 30..250 is 220 pixels wide. With w = 50: centre_dx = (280 - 50) / 2 - 30 = 85
    // and right_dx = 250 - 50 - 30 = 170.
    const LONG centre_dx = (rect.left + rect.right - w) / 2 - rect.left, right_dx = rect.right - w - rect.left;
    // The rectangle 20..100 is 80 pixels tall. With h = 13: vcentre_dy = 107 / 2 - 20 = 33 and
    // bottom_dy = 100 - 13 - 20 = 67.
    const LONG vcentre_dy = (rect.top + rect.bottom - h) / 2 - rect.top, bottom_dy = rect.bottom - h - rect.top;
    struct align_case {
        UINT format;
        LONG dx, dy;
        // The expected return value is the bottom of the drawn cell measured from rect.top. That
        // is vcentre_dy + h when centred and the full 80 pixels when bottom-aligned.
        int result;
    } cases[] = {
        {DT_CENTER, centre_dx, 0, h},
        {DT_RIGHT, right_dx, 0, h},
        {DT_VCENTER | DT_SINGLELINE, 0, vcentre_dy, vcentre_dy + h},
        {DT_BOTTOM | DT_SINGLELINE, 0, bottom_dy, rect.bottom - rect.top},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, centre_dx, vcentre_dy, vcentre_dy + h},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, right_dx, bottom_dy, rect.bottom - rect.top},
        {DT_VCENTER, 0, 0, h}, // vertical placement needs a single line
        {DT_BOTTOM, 0, 0, h},
    };
    for (const auto& c : cases) {
        // Each case clears the surface first, so ink_box sees only that case's drawing.
        m.clear(white);
        r = rect;
        EXPECT_EQ(DrawText(m.dc(), "Placed", -1, &r, c.format), c.result) << "format " << c.format;
        RECT expected = base;
        OffsetRect(&expected, c.dx, c.dy);
        // The rectangles are compared as strings so that a failure prints both boxes.
        EXPECT_EQ(to_string(ink_box(m, white)), to_string(expected)) << "format " << c.format;
    }

    // Seen from the rectangle: right-aligned ink ends at its edge, centred ink has even margins.
    m.clear(white);
    r = rect;
    DrawText(m.dc(), "Placed", -1, &r, DT_RIGHT);
    // A tolerance of 2 pixels allows for the last glyph's right bearing.
    EXPECT_NEAR(ink_box(m, white).right, rect.right, 2);
    m.clear(white);
    r = rect;
    DrawText(m.dc(), "Placed", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const RECT centred = ink_box(m, white);
    EXPECT_NEAR(centred.left - rect.left, rect.right - centred.right, 3);
    EXPECT_NEAR(centred.top - rect.top, rect.bottom - centred.bottom, 4) << "the cell is centred, not the ink";
}

TEST(DrawText, PrefixCharacters) {
    struct prefix_case {
        const char* text;
        UINT format;
        // same_as also gives the width that measuring must report, so prefix characters take up no
        // advance.
        const char* same_as; // what TextOut draws for it
        // In "&&&x" the doubled ampersand draws one literal '&' and the next ampersand marks the
        // x, which is why the underlined index is 1 in "&x".
        int underlined;      // which of its characters carries the prefix underline, -1: none
    } cases[] = {
        {"&Next >", 0, "Next >", 0},
        {"A&&B", 0, "A&B", -1},
        {"AB&", 0, "AB", -1},
        {"&&&x", 0, "&x", 1},
        {"Ne&xt", 0, "Next", 2},
        {"&Next >", DT_NOPREFIX, "&Next >", -1},
        {"A&&B", DT_NOPREFIX, "A&&B", -1},
    };
    for (const auto& c : cases) {
        test::memory_dc drawn(120, 30), reference(120, 30);
        selected_font f1(drawn.dc(), logfont("MS Sans Serif", -11));
        selected_font f2(reference.dc(), logfont("MS Sans Serif", -11));
        const RECT rect{10, 5, 110, 25};
        RECT calc = rect;
        // Measuring with DT_SINGLELINE only: the returned width must equal the extent of the shown
        // text.
        DrawText(drawn.dc(), c.text, -1, &calc, c.format | DT_CALCRECT | DT_SINGLELINE);
        EXPECT_EQ(calc.right - calc.left, extent(drawn.dc(), c.same_as).cx) << c.text;

        RECT r = rect;
        DrawText(drawn.dc(), c.text, -1, &r, c.format | DT_SINGLELINE);
        TextOut(reference.dc(), rect.left, rect.top, c.same_as, static_cast<int>(std::strlen(c.same_as)));
        const TEXTMETRIC tm = metrics(drawn.dc());
        // The baseline is the cell's top plus the ascent. Rows above it must be identical in both
        // contexts.
        const LONG baseline = rect.top + tm.tmAscent;
        // Above the baseline the two agree exactly; below it only an underline may differ.
        int differing_above = 0;
        // This counts every differing pixel above the baseline; any difference there would mean
        // glyphs were moved, not just underlined.
        for (int y = 0; y < baseline; ++y)
            for (int x = 0; x < drawn.width(); ++x) differing_above += drawn.at(x, y) != reference.at(x, y);
        EXPECT_EQ(differing_above, 0) << c.text;
        // The ink of the drawn context alone, from the baseline down. The checks below require it
        // to be exactly the underline.
        const RECT below = ink_box(drawn, white, {0, baseline, drawn.width(), drawn.height()});
        // Cases with no underline must match the reference everywhere, including below the
        // baseline.
        if (c.underlined < 0) {
            EXPECT_TRUE(test::same_pixels(drawn, reference)) << c.text;
            continue;
        }
        // One row, in the text colour, exactly under the marked character's advance.
        const std::string shown = c.same_as;
        ASSERT_TRUE(test::has_ink(below)) << c.text;
        EXPECT_EQ(below.bottom - below.top, 1) << c.text;
        // The underline starts after the advances of the characters before the marked one. For
        // "Ne&xt" it starts at rect.left plus extent("Ne") and is extent("x") wide.
        EXPECT_EQ(below.left, rect.left + extent(drawn.dc(), shown.substr(0, c.underlined)).cx) << c.text;
        EXPECT_EQ(below.right - below.left, extent(drawn.dc(), shown.substr(c.underlined, 1)).cx) << c.text;
        for (LONG x = below.left; x < below.right; ++x)
            EXPECT_EQ(drawn.at(x, below.top), black) << c.text << " x " << x;
        // The underline must lie within the line's cell, not below it.
        EXPECT_LT(below.top, rect.top + tm.tmHeight) << "within the line's cell";
    }
}

TEST(DrawText, LineBreaks) {
    test::memory_dc m(200, 100);
    selected_font f(m.dc(), logfont("MS Sans Serif", -11));
    const LONG h = metrics(m.dc()).tmHeight;
    struct break_case {
        const char* text;
        UINT format;
        int lines;
        const char* widest;
    } cases[] = {
        {"ab\ncd", 0, 2, "ab"},
        {"ab\r\ncdef", 0, 2, "cdef"},
        {"abc\rd", 0, 2, "abc"},
        {"ab\n", 0, 1, "ab"},
        {"ab\n\ncd", 0, 3, "ab"},
        {"\n", 0, 1, ""},
        {"ab\r\n\rcd", 0, 3, "ab"},
        {"", 0, 0, ""},
        {"ab\ncd", DT_SINGLELINE, 1, "abcd"},
        {"a\r\nb\rc", DT_SINGLELINE, 1, "abc"},
    };
    for (const auto& c : cases) {
        // A fresh rectangle for each case, because DT_CALCRECT rewrites it.
        RECT r{10, 10, 190, 90};
        // When measuring, the returned height is the line count times the cell height. A lone '\r'
        // breaks a line, "\r\n" counts as one break, a trailing break adds no line, a lone "\n"
        // gives one empty line, and empty text gives none.
        EXPECT_EQ(DrawText(m.dc(), c.text, -1, &r, c.format | DT_CALCRECT), c.lines * h) << c.text;
        EXPECT_EQ(r.bottom - r.top, c.lines * h) << c.text;
        // The width is the extent of the widest line; with DT_SINGLELINE the break characters are
        // dropped and the pieces are joined ("abcd").
        EXPECT_EQ(r.right - r.left, extent(m.dc(), c.widest).cx) << c.text;
    }
    // Drawn: the second line starts one line height down, from the left edge again; the break
    // itself draws nothing.
    test::memory_dc reference(200, 100);
    selected_font f2(reference.dc(), logfont("MS Sans Serif", -11));
    const RECT rect{10, 10, 190, 90};
    RECT r = rect;
    DrawText(m.dc(), "ab\r\ncd", -1, &r, 0);
    text_out_lines(reference.dc(), rect, {"ab", "cd"});
    EXPECT_TRUE(test::same_pixels(m, reference));
    // Both surfaces are cleared so the single-line comparison starts from blank surfaces.
    m.clear(white);
    reference.clear(white);
    DrawText(m.dc(), "ab\r\ncd", -1, &r, DT_SINGLELINE);
    text_out_lines(reference.dc(), rect, {"abcd"});
    EXPECT_TRUE(test::same_pixels(m, reference));
}

TEST(DrawText, WordBreakEdgeCases) {
    struct wrap_case {
        const char* text;
        LONG width;
        std::vector<std::string> lines;
    } cases[] = {
        // A word wider than the rectangle stands alone, unbroken.
        {"a extraordinarilylongword b", 40, {"a", "extraordinarilylongword", "b"}},
        // Spaces at a break are not carried to the next line, however many.
        {"aaa      bbb", 30, {"aaa", "bbb"}},
        // Leading spaces of the text itself are kept.
        {"  x y", 500, {"  x y"}},
        // Explicit breaks still break, and wrapping goes on within each line.
        {"one two\nthree", 30, {"one", "two", "three"}},
    };
    for (const auto& c : cases) {
        test::memory_dc drawn(300, 100), reference(300, 100);
        selected_font f1(drawn.dc(), logfont("MS Sans Serif", -11));
        selected_font f2(reference.dc(), logfont("MS Sans Serif", -11));
        // Opaque, so that a stray space would show as background colour.
        for (HDC dc : {drawn.dc(), reference.dc()}) SetBkColor(dc, RGB(255, 255, 0));
        // Only the width varies between cases; the rectangle stays 80 pixels tall.
        const RECT rect{10, 10, 10 + c.width, 90};
        RECT r = rect;
        // DT_NOCLIP lets an over-wide word extend past the rectangle as it does in the unclipped
        // TextOut reference; clipping it would make the comparison fail for a reason other than
        // wrapping.
        DrawText(drawn.dc(), c.text, -1, &r, DT_WORDBREAK | DT_NOCLIP);
        text_out_lines(reference.dc(), rect, c.lines);
        EXPECT_TRUE(test::same_pixels(drawn, reference)) << c.text;

        RECT calc = rect;
        DrawText(drawn.dc(), c.text, -1, &calc, DT_WORDBREAK | DT_CALCRECT);
        LONG widest = 0;
        for (const auto& line : c.lines) widest = std::max(widest, extent(drawn.dc(), line).cx);
        // For an over-wide word, calc.right lies past rect.right.
        EXPECT_EQ(calc.right, rect.left + widest) << c.text << ": the measure may be wider than the rectangle";
        EXPECT_EQ(calc.bottom, rect.top + static_cast<LONG>(c.lines.size()) * metrics(drawn.dc()).tmHeight) << c.text;
    }
    // A line that fits exactly stays whole; one pixel less and it breaks.
    test::memory_dc m(8, 8);
    selected_font f(m.dc(), logfont("MS Sans Serif", -11));
    // w is the exact extent of the whole phrase, so a rectangle exactly w wide holds it on one
    // line, while w - 1 forces a break into two lines, returning 2 * h.
    const LONG w = extent(m.dc(), "fits exactly").cx, h = metrics(m.dc()).tmHeight;
    RECT exact{0, 0, w, 100}, narrower{0, 0, w - 1, 100};
    EXPECT_EQ(DrawText(m.dc(), "fits exactly", -1, &exact, DT_WORDBREAK | DT_CALCRECT), h);
    EXPECT_EQ(DrawText(m.dc(), "fits exactly", -1, &narrower, DT_WORDBREAK | DT_CALCRECT), 2 * h);
}

TEST(DrawText, ClipsToTheRectangleUnlessNoClip) {
    constexpr COLORREF yellow = RGB(255, 255, 0);
    test::memory_dc m(200, 60);
    selected_font f(m.dc(), logfont("MS Sans Serif", -16));
    SetBkColor(m.dc(), yellow);
    // The rectangle is 50 by 10 pixels.
    const RECT rect{10, 10, 60, 20}; // narrower and lower than the text
    // Both background modes are checked: opaque fills the cell with yellow, transparent leaves
    // only the glyphs.
    for (int bk : {OPAQUE, TRANSPARENT}) {
        SetBkMode(m.dc(), bk);
        m.clear(white);
        RECT r = rect;
        DrawText(m.dc(), "Clipped text", -1, &r, DT_SINGLELINE);
        const RECT clipped = ink_box(m, white);
        ASSERT_TRUE(test::has_ink(clipped)) << bk;
        EXPECT_GE(clipped.left, rect.left);
        EXPECT_GE(clipped.top, rect.top);
        EXPECT_LE(clipped.right, rect.right);
        EXPECT_LE(clipped.bottom, rect.bottom);
        if (bk == OPAQUE) {
            // With an opaque background the clipped ink box equals the rectangle exactly, because
            // the yellow cell covers it from edge to edge.
            EXPECT_EQ(to_string(clipped), to_string(rect)) << "the background fills the whole clipped cell";
        }

        m.clear(white);
        DrawText(m.dc(), "Clipped text", -1, &r, DT_SINGLELINE | DT_NOCLIP);
        const RECT free = ink_box(m, white);
        // Without clipping, the text reaches more than 20 pixels past the right edge and below the
        // bottom edge.
        EXPECT_GT(free.right, rect.right + 20) << bk;
        EXPECT_GT(free.bottom, rect.bottom) << bk;
    }
}

TEST(DrawText, MeasuringDrawsNothing) {
    test::memory_dc m(100, 40);
    selected_font f(m.dc(), logfont("MS Sans Serif", -11));
    RECT r{0, 0, 100, 40};
    // Measuring returns one cell height and leaves all 4000 pixels white.
    EXPECT_EQ(DrawText(m.dc(), "Nothing drawn", -1, &r, DT_CALCRECT), metrics(m.dc()).tmHeight);
    EXPECT_EQ(m.count(white), 100 * 40);
}

TEST(DrawText, LengthAndBadArguments) {
    test::memory_dc m(100, 40), reference(100, 40);
    selected_font f1(m.dc(), logfont("MS Sans Serif", -11));
    selected_font f2(reference.dc(), logfont("MS Sans Serif", -11));
    RECT r{0, 0, 100, 40};
    // A null context, null text or null rectangle each return 0. The pixel count that follows
    // shows none of them drew anything.
    EXPECT_EQ(DrawText(nullptr, "x", -1, &r, 0), 0);
    EXPECT_EQ(DrawText(m.dc(), nullptr, -1, &r, 0), 0);
    EXPECT_EQ(DrawText(m.dc(), "x", -1, nullptr, 0), 0);
    EXPECT_EQ(m.count(white), 100 * 40);
    // An explicit length cuts the text; -1 reads to the terminator.
    DrawText(m.dc(), "Cut here", 3, &r, 0);
    DrawText(reference.dc(), "Cut", -1, &r, 0);
    EXPECT_TRUE(test::same_pixels(m, reference));
    // Empty text returns a height of 0.
    EXPECT_EQ(DrawText(m.dc(), "", -1, &r, 0), 0);
}

} // namespace
