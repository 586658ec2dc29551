// Fonts: resolution of LOGFONTs (faces, aliases, fallback, heights, widths, weights), the metrics
// and extents reported for them, the code page, rendering quality and the instance cache.
// See SEMANTICS.md, "Fonts".
#include "platform/gdi/display_metrics.h"
#include "platform/gdi/font_instance.h"
#include "tests/gdi/text_fixture.h"

#include <gtest/gtest.h>

namespace {

using test::extent;
using test::logfont;
using test::metrics;
using test::selected_font;

// 26 capitals and 26 small letters, so dividing the alphabet's extent by 52 gives an average
// character width.
const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

TEST(Fonts, DialogFontMeasuresThirteenBySixDialogUnits) {
    test::memory_dc m(8, 8);
    // MulDiv(8, 96, 72) rounds 10.67 up to 11, so this is an 8-point font at 96 DPI, given as an
    // 11-pixel em.
    selected_font f(m.dc(), logfont("MS Sans Serif", -MulDiv(8, 96, 72)));
    const TEXTMETRIC tm = metrics(m.dc());
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    const SIZE s = extent(m.dc(), alphabet);
    // (cx / 26 + 1) / 2 is cx / 52 rounded: for cx = 310, 310 / 26 = 11 and (11 + 1) / 2 = 6.
    EXPECT_EQ((s.cx / 26 + 1) / 2, 6) << "cx " << s.cx;
    EXPECT_EQ(s.cy, 13);
}

TEST(Fonts, ClassicDialogFacesResolveToLiberationSans) {
    test::memory_dc m(8, 8);
    SIZE reference{};
    TEXTMETRIC reference_tm{};
    {
        selected_font f(m.dc(), logfont("Liberation Sans", -13, FW_BOLD));
        reference = extent(m.dc(), alphabet);
        reference_tm = metrics(m.dc());
    }
    for (const char* face :
         {"MS Sans Serif", "ms sans serif", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif", "System", ""}) {
        selected_font f(m.dc(), logfont(face, -13, FW_BOLD));
        const SIZE s = extent(m.dc(), alphabet);
        const TEXTMETRIC tm = metrics(m.dc());
        EXPECT_EQ(s.cx, reference.cx) << '"' << face << '"';
        EXPECT_EQ(tm.tmHeight, reference_tm.tmHeight) << '"' << face << '"';
        EXPECT_EQ(tm.tmMaxCharWidth, reference_tm.tmMaxCharWidth) << '"' << face << '"';
    }
}

TEST(Fonts, BuiltInDialogFaceHasEachStyle) {
    struct style_case {
        LONG weight;
        BYTE italic;
        const char* style;
    } cases[] = {{0, 0, "Regular"},        {FW_NORMAL, 0, "Regular"},  {FW_MEDIUM, 0, "Regular"},
                 {FW_SEMIBOLD, 0, "Bold"}, {FW_BOLD, 0, "Bold"},       {FW_HEAVY, 0, "Bold"},
                 {FW_NORMAL, 1, "Italic"}, {FW_BOLD, 1, "Bold Italic"}};
    // Weights 0 through FW_MEDIUM resolve to the regular style and FW_SEMIBOLD and above to bold;
    // lfItalic picks the italic styles.
    for (const auto& c : cases) {
        LOGFONT lf = logfont("MS Shell Dlg", -11, c.weight);
        lf.lfItalic = c.italic;
        // resolve_font is called directly, with no context, to inspect the chosen face and the
        // settings applied on top of it.
        const auto inst = gdi::resolve_font(lf);
        ASSERT_NE(inst, nullptr);
        EXPECT_STREQ(inst->face->family_name, "Liberation Sans");
        EXPECT_STREQ(inst->face->style_name, c.style) << c.weight << (c.italic ? " italic" : "");
        // Its own style: nothing is made up on top of it.
        EXPECT_FALSE(inst->settings.embolden);
        EXPECT_FALSE(inst->settings.slant);
    }
}

TEST(Fonts, MissingFaceFallsBackToASansSerif) {
    // Face names are narrow text too, so code page characters in them are no trouble either.
    for (const char* face : {"No Such Face At All", "Caf\xE9 \x80\x9F\xFF"}) {
        test::memory_dc m(120, 30);
        selected_font f(m.dc(), logfont(face, -16));
        const TEXTMETRIC tm = metrics(m.dc());
        // The mask 0xF0 keeps only the family bits of tmPitchAndFamily.
        EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS) << face;
        EXPECT_GT(extent(m.dc(), "Hello").cx, 0) << face;
        // A transparent background means the ink box can come only from glyphs.
        SetBkMode(m.dc(), TRANSPARENT);
        ASSERT_TRUE(TextOut(m.dc(), 2, 2, "Hello", 5)) << face;
        EXPECT_TRUE(test::has_ink(test::ink_box(m, RGB(255, 255, 255)))) << face;
    }
}

// Whatever the sign of lfHeight, ascent plus descent must equal the cell height, the ascent must
// exceed the descent, and internal leading must never be negative.
TEST(Fonts, HeightRules) {
    test::memory_dc m(8, 8);
    struct height_case {
        LONG height;
        LONG cell; // expected tmHeight, 0: not fixed by the rule
        LONG em;   // expected tmHeight - tmInternalLeading, 0: not fixed by the rule
    } cases[] = {
        {-11, 0, 11}, {-16, 0, 16}, {-40, 0, 40}, // negative: the em
        {13, 13, 0},  {16, 16, 0},  {37, 37, 0},  // positive: the cell
        {0, 16, 0},                               // zero: the system font's cell at 96 DPI
    };
    for (const auto& c : cases) {
        selected_font f(m.dc(), logfont("Liberation Sans", c.height));
        const TEXTMETRIC tm = metrics(m.dc());
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << c.height;
        if (c.cell != 0) {
            EXPECT_EQ(tm.tmHeight, c.cell) << c.height;
        }
        if (c.em != 0) {
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, c.em) << c.height;
        }
        EXPECT_GT(tm.tmAscent, tm.tmDescent) << c.height;
        EXPECT_GE(tm.tmInternalLeading, 0) << c.height;
    }
    // Ascent and descent of the em are both rounded up: at 11 pixels Liberation Sans's
    // 1854/434 units of 2048 give 9.96 and 2.33.
    selected_font f(m.dc(), logfont("Liberation Sans", -11));
    EXPECT_EQ(metrics(m.dc()).tmAscent, 10);
    EXPECT_EQ(metrics(m.dc()).tmDescent, 3);
}

TEST(Fonts, WidthStretchesTheAverageCharacter) {
    test::memory_dc m(8, 8);
    LOGFONT lf = logfont("Liberation Sans", -11);
    LONG natural_width = 0, natural_height = 0;
    {
        selected_font f(m.dc(), lf);
        natural_width = extent(m.dc(), alphabet).cx;
        natural_height = metrics(m.dc()).tmHeight;
    }
    // Only lfWidth changes; the cell height must stay the same.
    lf.lfWidth = 12;
    selected_font f(m.dc(), lf);
    const TEXTMETRIC tm = metrics(m.dc());
    EXPECT_EQ(tm.tmAveCharWidth, 12);
    EXPECT_EQ(tm.tmHeight, natural_height);
    // Twice the average width (6 -> 12, by way of 6.3) stretches every advance about 1.9 times.
    const double ratio = static_cast<double>(extent(m.dc(), alphabet).cx) / natural_width;
    // The bounds allow for each advance being rounded on its own.
    EXPECT_GT(ratio, 1.75);
    EXPECT_LT(ratio, 2.05);
}

TEST(Fonts, LogfontAttributesAreReported) {
    test::memory_dc m(8, 8);
    struct attribute_case {
        LONG weight;
        BYTE italic, underline, strikeout;
        LONG tm_weight;
    } cases[] = {{0, 0, 0, 0, FW_NORMAL},
                 {FW_NORMAL, 1, 0, 0, FW_NORMAL},
                 {FW_BOLD, 0, 1, 0, FW_BOLD},
                 {FW_SEMIBOLD, 0, 0, 1, FW_SEMIBOLD},
                 {FW_BOLD, 1, 1, 1, FW_BOLD}};
    for (const auto& c : cases) {
        // Each case combines a weight with italic, underline and strike-out, which must come back
        // in the metrics as given. A weight of 0 is reported as FW_NORMAL.
        LOGFONT lf = logfont("MS Sans Serif", -11, c.weight);
        lf.lfItalic = c.italic;
        lf.lfUnderline = c.underline;
        lf.lfStrikeOut = c.strikeout;
        selected_font f(m.dc(), lf);
        const TEXTMETRIC tm = metrics(m.dc());
        EXPECT_EQ(tm.tmWeight, c.tm_weight);
        EXPECT_EQ(tm.tmItalic != 0, c.italic != 0);
        EXPECT_EQ(tm.tmUnderlined != 0, c.underline != 0);
        EXPECT_EQ(tm.tmStruckOut != 0, c.strikeout != 0);
        // The metrics report ANSI_CHARSET although logfont requests DEFAULT_CHARSET.
        EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
        EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
        EXPECT_EQ(tm.tmPitchAndFamily & 0x01, 0x01) << "a proportional face has the variable-pitch bit";
        EXPECT_EQ(tm.tmPitchAndFamily & 0x04, 0x04) << "a TrueType face says so";
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    }
    // A bold face is wider than the regular one.
    LONG regular = 0;
    {
        selected_font f(m.dc(), logfont("MS Sans Serif", -11, FW_NORMAL));
        regular = extent(m.dc(), alphabet).cx;
    }
    // This scope's font replaces the previous one, which was released when its own scope ended.
    selected_font f(m.dc(), logfont("MS Sans Serif", -11, FW_BOLD));
    EXPECT_GT(extent(m.dc(), alphabet).cx, regular);
}

TEST(Fonts, ExtentIsTheSumOfAdvancesWithoutKerning) {
    test::memory_dc m(8, 8);
    selected_font f(m.dc(), logfont("Liberation Sans", -24));
    // These pairs are ones a kerning table could tighten. Equal sums show that the extent is plain
    // advances added together.
    for (const std::string pair : {"AV", "To", "LT", "Wa", "yy"}) {
        const SIZE whole = extent(m.dc(), pair);
        EXPECT_EQ(whole.cx, extent(m.dc(), pair.substr(0, 1)).cx + extent(m.dc(), pair.substr(1)).cx) << pair;
        EXPECT_EQ(whole.cy, metrics(m.dc()).tmHeight);
    }
    // Starting both fields at -1 shows that the call wrote them: cx becomes 0 and cy the cell
    // height, even for empty text.
    SIZE s{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32(m.dc(), "", 0, &s));
    EXPECT_EQ(s.cx, 0);
    EXPECT_EQ(s.cy, metrics(m.dc()).tmHeight);
    // A null text pointer is accepted when the length is 0.
    EXPECT_TRUE(GetTextExtentPoint32(m.dc(), nullptr, 0, &s));
    // Only the given length counts, whatever follows.
    EXPECT_TRUE(GetTextExtentPoint32(m.dc(), "AVX", 2, &s));
    EXPECT_EQ(s.cx, extent(m.dc(), "AV").cx);
}

TEST(Fonts, BadArgumentsFail) {
    test::memory_dc m(8, 8);
    SIZE s{};
    TEXTMETRIC tm{};
    EXPECT_FALSE(GetTextExtentPoint32(nullptr, "A", 1, &s));
    EXPECT_FALSE(GetTextExtentPoint32(m.dc(), "A", 1, nullptr));
    // A negative length fails instead of reading to the terminator, unlike DrawText's -1.
    EXPECT_FALSE(GetTextExtentPoint32(m.dc(), "A", -1, &s));
    EXPECT_FALSE(GetTextExtentPoint32(m.dc(), nullptr, 3, &s));
    EXPECT_FALSE(GetTextMetrics(nullptr, &tm));
    EXPECT_FALSE(GetTextMetrics(m.dc(), nullptr));
    HBRUSH not_a_dc = CreateSolidBrush(0);
    // A brush handle passed as a context is rejected.
    EXPECT_FALSE(GetTextMetrics(reinterpret_cast<HDC>(not_a_dc), &tm));
    DeleteObject(not_a_dc);
    // Absurd sizes are clamped, not trusted.
    for (LONG height : {INT32_MIN, INT32_MAX, -1, 1}) {
        LOGFONT lf = logfont("Liberation Sans", height);
        lf.lfWidth = height;
        selected_font f(m.dc(), lf);
        EXPECT_TRUE(GetTextMetrics(m.dc(), &tm)) << height;
        EXPECT_TRUE(TextOut(m.dc(), 0, 0, "Wg", 2)) << height;
    }
}

TEST(Fonts, NarrowTextIsWindows1252) {
    test::memory_dc m(60, 40);
    selected_font f(m.dc(), logfont("Liberation Sans", -24));
    SetBkMode(m.dc(), TRANSPARENT);
    // Clears the surface, draws the first character of s at (10, 4) and returns its ink box.
    auto ink_of = [&](const char* s) {
        m.clear(RGB(255, 255, 255));
        TextOut(m.dc(), 10, 4, s, 1);
        return test::ink_box(m, RGB(255, 255, 255));
    };
    // Latin-1 in 0xA0-0xFF: e-acute has the advance of e and ink above it.
    const RECT e = ink_of("e"), e_acute = ink_of("\xE9");
    EXPECT_EQ(extent(m.dc(), "\xE9").cx, extent(m.dc(), "e").cx);
    EXPECT_LT(e_acute.top, e.top - 2);
    EXPECT_EQ(e_acute.bottom, e.bottom);
    // 0x80-0x9F: the euro sign and the typographic quotes are real glyphs, unlike the missing
    // glyph that an unassigned byte (0x81, a C1 control) shows.
    const RECT missing = ink_of("\x81");
    for (const char* s : {"\x80", "\x93", "\x94"}) {
        const RECT r = ink_of(s);
        ASSERT_TRUE(test::has_ink(r)) << static_cast<int>(static_cast<unsigned char>(s[0]));
        EXPECT_NE(test::to_string(r), test::to_string(missing)) << static_cast<int>(static_cast<unsigned char>(s[0]));
    }
    // The opening and closing quotes sit high, like an apostrophe, not on the baseline.
    const RECT o = ink_of("o"), quote = ink_of("\x93");
    // The quote's lowest ink lies above the vertical middle of an o.
    EXPECT_LT(quote.bottom, o.top + (o.bottom - o.top) / 2);
}

TEST(Fonts, QualityChoosesMonochromeOrGreyScale) {
    struct quality_case {
        BYTE quality;
        bool grey_expected;
    } cases[] = {{NONANTIALIASED_QUALITY, false}, {ANTIALIASED_QUALITY, true}};
    for (const auto& c : cases) {
        test::memory_dc m(120, 40);
        LOGFONT lf = logfont("Liberation Sans", -20);
        lf.lfQuality = c.quality;
        selected_font f(m.dc(), lf);
        SetBkMode(m.dc(), TRANSPARENT);
        TextOut(m.dc(), 4, 4, "Sample", 6);
        // Pure black and pure white are counted; every other pixel is a blended edge.
        const int ink = m.count(RGB(0, 0, 0));
        const int background = m.count(RGB(255, 255, 255));
        const int between = m.width() * m.height() - ink - background;
        // More than 50 black pixels shows the sample actually drew.
        EXPECT_GT(ink, 50) << int(c.quality);
        if (c.grey_expected) {
            EXPECT_GT(between, 20) << int(c.quality);
        } else {
            EXPECT_EQ(between, 0) << int(c.quality);
        }
    }
}

// The desktop's smoothing, for the length of a scope.
class desktop_smoothing {
public:
    // The current setting is saved before the new one is applied, so the destructor can put back
    // exactly what was there.
    explicit desktop_smoothing(const gdi::font_smoothing& s) : saved_(gdi::display_font_smoothing()) {
        gdi::set_display_font_smoothing(s);
    }
    // Copying is deleted, so the saved setting is restored once.
    ~desktop_smoothing() { gdi::set_display_font_smoothing(saved_); }
    desktop_smoothing(const desktop_smoothing&) = delete;
    desktop_smoothing& operator=(const desktop_smoothing&) = delete;

private:
    gdi::font_smoothing saved_;
};

TEST(Fonts, DesktopSmoothingDecidesUnlessTheLogfontDoes) {
    // The pixels of a sample drawn in the dialog face with the given smoothing and quality.
    auto draw = [](const gdi::font_smoothing& smoothing, BYTE quality) {
        // Each call opens its own scope, so the desktop setting is restored before the next
        // drawing.
        desktop_smoothing scope(smoothing);
        test::memory_dc m(120, 40);
        LOGFONT lf = logfont("MS Sans Serif", -20);
        lf.lfQuality = quality;
        selected_font f(m.dc(), lf);
        SetBkMode(m.dc(), TRANSPARENT);
        TextOut(m.dc(), 4, 4, "Sample", 6);
        std::vector<COLORREF> pixels;
        int grey = 0;
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x) {
                pixels.push_back(m.at(x, y));
                grey += pixels.back() != RGB(0, 0, 0) && pixels.back() != RGB(255, 255, 255);
            }
        // The function returns every pixel in row order plus the count of pixels that are neither
        // black nor white.
        return std::pair{pixels, grey};
    };
    // A default-constructed value is the standard smoothing; sharp differs only in antialias,
    // unhinted only in hints.
    const gdi::font_smoothing standard;
    gdi::font_smoothing sharp;
    sharp.antialias = false;
    gdi::font_smoothing unhinted;
    unhinted.hints = gdi::hint_style::none;

    // DEFAULT_QUALITY follows the desktop setting, while ANTIALIASED_QUALITY and
    // NONANTIALIASED_QUALITY override it in either direction.
    EXPECT_GT(draw(standard, DEFAULT_QUALITY).second, 20) << "grey-scale by default";
    EXPECT_EQ(draw(sharp, DEFAULT_QUALITY).second, 0) << "the desktop turned smoothing off";
    EXPECT_GT(draw(sharp, ANTIALIASED_QUALITY).second, 20) << "the font asks for it all the same";
    EXPECT_EQ(draw(standard, NONANTIALIASED_QUALITY).second, 0) << "the font asks for none";
    EXPECT_NE(draw(unhinted, DEFAULT_QUALITY).first, draw(standard, DEFAULT_QUALITY).first)
        << "outlines fitted to the pixel grid or not";
}

TEST(Fonts, SyntheticBoldAndObliqueWhenTheFaceHasNone) {
    // DejaVu Math TeX Gyre comes in one style only, so fontconfig asks for both to be made up.
    test::memory_dc m(200, 120);
    SetBkMode(m.dc(), TRANSPARENT);
    // The function returns the count of white pixels left after drawing one 'l'; the surface keeps
    // that drawing, which the oblique check below relies on.
    auto draw = [&](LONG weight, BYTE italic) {
        LOGFONT lf = logfont("DejaVu Math TeX Gyre", -40, weight);
        lf.lfItalic = italic;
        selected_font f(m.dc(), lf);
        m.clear(RGB(255, 255, 255));
        TextOut(m.dc(), 60, 10, "l", 1);
        return m.count(RGB(255, 255, 255));
    };
    const int regular_background = draw(FW_NORMAL, 0);
    // The bold stem must leave more than 40 fewer white pixels than the regular one.
    const int bold_background = draw(FW_BOLD, 0);
    EXPECT_LT(bold_background, regular_background - 40) << "the bold stem covers more pixels";

    draw(FW_NORMAL, 1);
    const RECT box = test::ink_box(m, RGB(255, 255, 255));
    ASSERT_TRUE(test::has_ink(box));
    // Returns the leftmost non-white column of row y, or -1 when the row has no ink.
    auto first_ink = [&](int y) {
        for (int x = 0; x < m.width(); ++x)
            if (m.at(x, y) != RGB(255, 255, 255)) return x;
        return -1;
    };
    // The row two below the top of the ink must start more than 3 pixels right of the row three
    // above its bottom.
    EXPECT_GT(first_ink(box.top + 2) - first_ink(box.bottom - 3), 3) << "an oblique stem leans right";
}

TEST(Fonts, EqualLogfontsShareOneInstanceAndUnusedOnesAreDropped) {
    const LOGFONT lf = logfont("MS Sans Serif", -11);
    const auto a = gdi::resolve_font(lf);
    ASSERT_NE(a, nullptr);
    LOGFONT turned = lf;
    turned.lfEscapement = 900;
    turned.lfUnderline = 1;
    // Escapement and underline are drawing attributes, so the same shared instance must come back.
    EXPECT_EQ(gdi::resolve_font(turned), a) << "drawing attributes do not make a new instance";

    // Only a weak_ptr holds this instance, so nothing but the cache keeps it alive.
    std::weak_ptr<const gdi::font_instance> first = gdi::resolve_font(logfont("Liberation Sans", -7));
    // Many other fonts later, the unused one is gone; the held one is still shared.
    for (LONG h = 30; h < 130; ++h) ASSERT_NE(gdi::resolve_font(logfont("Liberation Sans", -h)), nullptr);
    EXPECT_TRUE(first.expired());
    // a is still held as a shared_ptr, so resolving lf again must return that same instance.
    EXPECT_EQ(gdi::resolve_font(lf), a);
}

TEST(Fonts, MakingDrawingAndDeletingFontsLeaksNoObjects) {
    test::memory_dc m(100, 30);
    const std::size_t start = gdi::live_object_count();
    for (int round = 0; round < 200; ++round) {
        // Rounds alternate between two faces, sweep heights 8 through 47, and use weight 0 on
        // every third round.
        LOGFONT lf = logfont(round % 2 ? "MS Sans Serif" : "DejaVu Sans", -(8 + round % 40), round % 3 ? FW_BOLD : 0);
        // Escapements cycle through 0, 450, 900 and 1350 tenths of a degree.
        lf.lfEscapement = (round % 4) * 450;
        HFONT font = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(m.dc(), font);
        TextOut(m.dc(), 10, 20, "Leak?", 5);
        RECT r{0, 0, 100, 30};
        DrawText(m.dc(), "Leak &test", -1, &r, DT_WORDBREAK);
        // The previous font is put back first, so the font being deleted is no longer selected.
        SelectObject(m.dc(), old);
        ASSERT_TRUE(DeleteObject(font));
    }
    // After 200 rounds of creating, drawing and deleting, the number of live objects must equal
    // the count at the start.
    EXPECT_EQ(gdi::live_object_count(), start);
}

} // namespace
