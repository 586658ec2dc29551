// Rectangles and blits, pixel for pixel, on both platforms: the real one draws them by the rules
// of SEMANTICS.md that these tests cite by heading, and ours must draw them alike. Fills,
// coordinates and pixels, ours alone, are in tests/gdi/raster_test.cpp.
#include "tests/support/memory_dc.h"
#include "tests/support/selected.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using test::black;
using test::blue;
using test::legend;
using test::memory_dc;
using test::picture;
using test::red;
using test::selected;
using test::white;

// ## Rectangles and fills: Rectangle with the null pen fills [left, right-1) x [top, bottom-1).
TEST(Raster, RectangleWithTheNullPen) {
    struct rectangle_case {
        const char* name;
        RECT r;
        picture expected;
    } cases[] = {
        {"ordinary", {1, 1, 5, 4}, {"......", ".rrr..", ".rrr..", "......"}},
        {"inverted corners fill the same", {5, 4, 1, 1}, {"......", ".rrr..", ".rrr..", "......"}},
        {"one column wide fills nothing", {2, 0, 3, 4}, {"......", "......", "......", "......"}},
        {"two wide fills one column", {2, 0, 4, 4}, {"..r...", "..r...", "..r...", "......"}},
        {"empty", {3, 3, 3, 3}, {"......", "......", "......", "......"}},
        {"past the edges is clipped", {-2, -2, 20, 20}, {"rrrrrr", "rrrrrr", "rrrrrr", "rrrrrr"}},
    };
    for (const auto& c : cases) {
        memory_dc m(6, 4);
        HBRUSH brush = CreateSolidBrush(red);
        {
            selected p(m.dc(), GetStockObject(NULL_PEN));
            selected b(m.dc(), brush);
            EXPECT_TRUE(Rectangle(m.dc(), c.r.left, c.r.top, c.r.right, c.r.bottom));
        }
        EXPECT_EQ(m.picture(legend), c.expected) << c.name;
        DeleteObject(brush);
    }
}

// ## Rectangles and fills: with a pen the outline takes the outer ring, the brush the inside.
TEST(Raster, RectangleWithAPenAndWithTheNullBrush) {
    memory_dc m(6, 5);
    HPEN pen = CreatePen(PS_SOLID, 1, blue);
    HBRUSH brush = CreateSolidBrush(red);
    {
        selected p(m.dc(), pen);
        selected b(m.dc(), brush);
        Rectangle(m.dc(), 0, 0, 5, 4);
    }
    EXPECT_EQ(m.picture(legend), (picture{"bbbbb.", "brrrb.", "brrrb.", "bbbbb.", "......"}));
    m.clear(white);
    {
        selected p(m.dc(), pen);
        selected b(m.dc(), GetStockObject(NULL_BRUSH));
        Rectangle(m.dc(), 1, 1, 5, 5);
    }
    EXPECT_EQ(m.picture(legend), (picture{"......", ".bbbb.", ".b..b.", ".b..b.", ".bbbb."}));
    DeleteObject(pen);
    DeleteObject(brush);
}

// ## Rectangles and fills: PatBlt applies a pattern-and-destination ROP; a negative extent runs
// back from the origin pixel itself.
TEST(Raster, PatBltRasterOperations) {
    struct patblt_case {
        const char* name;
        int x, y, w, h;
        DWORD rop;
        picture expected;
    } cases[] = {
        {"PATCOPY", 1, 1, 3, 2, PATCOPY, {"#.....", ".rrr..", ".rrr.."}},
        {"negative extents cover (x+w, x]", 3, 2, -3, -2, PATCOPY, {"#.....", ".rrr..", ".rrr.."}},
        {"one negative extent", 1, 2, 2, -1, PATCOPY, {"#.....", "......", ".rr..."}},
        {"zero extent", 1, 1, 0, 2, PATCOPY, {"#.....", "......", "......"}},
        {"BLACKNESS", 1, 0, 2, 1, BLACKNESS, {"###...", "......", "......"}},
        {"WHITENESS", 0, 0, 1, 1, WHITENESS, {"......", "......", "......"}},
        {"DSTINVERT turns white black and black white", 0, 0, 2, 2, DSTINVERT, {".#....", "##....", "......"}},
        // Red pattern XOR white destination = cyan; XOR black = red.
        {"PATINVERT", 0, 0, 2, 1, PATINVERT, {"r?....", "......", "......"}},
    };
    for (const auto& c : cases) {
        memory_dc m(6, 3);
        SetPixel(m.dc(), 0, 0, black);
        HBRUSH brush = CreateSolidBrush(red);
        {
            selected b(m.dc(), brush);
            EXPECT_TRUE(PatBlt(m.dc(), c.x, c.y, c.w, c.h, c.rop)) << c.name;
        }
        EXPECT_EQ(m.picture(legend), c.expected) << c.name;
        DeleteObject(brush);
    }
    memory_dc m(2, 1);
    SetPixel(m.dc(), 1, 0, white);
    HBRUSH brush = CreateSolidBrush(red);
    selected b(m.dc(), brush);
    PatBlt(m.dc(), 1, 0, 1, 1, PATINVERT);
    EXPECT_EQ(m.at(1, 0), RGB(0, 255, 255));
    // A ROP that reads a source is not a pattern operation.
    EXPECT_FALSE(PatBlt(m.dc(), 0, 0, 1, 1, SRCCOPY));
}

// ## Rectangles and fills: FillRect is PatBlt with a brush that is not selected, over the
// rectangle's corners as given.
TEST(Raster, FillRectWithAnUnselectedBrush) {
    enum class brush_kind { solid, hollow, none };
    struct fill_case {
        const char* name;
        RECT r;
        brush_kind kind;
        picture expected;
    } cases[] = {
        {"ordinary", {1, 0, 3, 2}, brush_kind::solid, {".rr.", ".rr.", "...."}},
        {"inverted runs back from the first corner", {3, 2, 1, 0}, brush_kind::solid, {"....", "..rr", "..rr"}},
        {"inverted across only", {3, 0, 1, 2}, brush_kind::solid, {"..rr", "..rr", "...."}},
        {"no width fills nothing", {2, 0, 2, 3}, brush_kind::solid, {"....", "....", "...."}},
        {"the null brush fills nothing", {0, 0, 4, 3}, brush_kind::hollow, {"....", "....", "...."}},
        {"no brush at all fills nothing", {0, 0, 4, 3}, brush_kind::none, {"....", "....", "...."}},
    };
    for (const auto& c : cases) {
        memory_dc m(4, 3);
        HBRUSH brush = c.kind == brush_kind::solid    ? CreateSolidBrush(red)
                       : c.kind == brush_kind::hollow ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                                      : nullptr;
        HGDIOBJ selected_before = GetCurrentObject(m.dc(), OBJ_BRUSH);
        EXPECT_TRUE(FillRect(m.dc(), &c.r, brush)) << c.name;
        EXPECT_EQ(GetCurrentObject(m.dc(), OBJ_BRUSH), selected_before) << c.name;
        EXPECT_EQ(m.picture(legend), c.expected) << c.name;
        // The brush was only lent: it can be deleted at once.
        if (brush != nullptr) {
            EXPECT_TRUE(DeleteObject(brush)) << c.name;
        }
    }
}

// ## Rectangles and fills: a pixel outside the surface reads as CLR_INVALID, and setting one there
// changes nothing.
TEST(Raster, PixelsOutsideTheSurface) {
    memory_dc m(2, 2);
    for (const POINT p : {POINT{2, 0}, POINT{-1, 0}, POINT{0, 5}, POINT{0, -1}}) {
        EXPECT_EQ(GetPixel(m.dc(), p.x, p.y), CLR_INVALID) << p.x << ", " << p.y;
        SetPixel(m.dc(), p.x, p.y, red);
    }
    EXPECT_EQ(m.count(white), 4);
    EXPECT_EQ(SetPixel(m.dc(), 1, 1, red), red);
    EXPECT_EQ(GetPixel(m.dc(), 1, 1), red);
}

// ## BitBlt: a 1:1 copy under a ROP; parts outside either surface are not drawn.
TEST(Raster, BitBltCopiesAndClips) {
    memory_dc src(3, 2);
    SetPixel(src.dc(), 0, 0, red);
    SetPixel(src.dc(), 2, 1, blue);
    struct bitblt_case {
        const char* name;
        int x, y, w, h, sx, sy;
        picture expected;
    } cases[] = {
        {"whole", 1, 1, 3, 2, 0, 0, {"#####", "#r..#", "#..b#"}},
        {"part of the source", 0, 0, 2, 2, 1, 0, {"..###", ".b###", "#####"}},
        {"source past its edge leaves the destination", 0, 0, 4, 3, 1, 0, {"..###", ".b###", "#####"}},
        {"destination past the surface", 3, 2, 3, 2, 0, 0, {"#####", "#####", "###r."}},
    };
    for (const auto& c : cases) {
        memory_dc dst(5, 3, black);
        EXPECT_TRUE(BitBlt(dst.dc(), c.x, c.y, c.w, c.h, src.dc(), c.sx, c.sy, SRCCOPY)) << c.name;
        EXPECT_EQ(dst.picture(legend), c.expected) << c.name;
    }
}

TEST(Raster, BitBltRasterOperationsCombineSourceAndDestination) {
    struct rop_case {
        DWORD rop;
        COLORREF expected;
    } cases[] = {
        {SRCCOPY, RGB(0xF0, 0x0F, 0x33)},   {SRCAND, RGB(0xA0, 0x0A, 0x22)},     {SRCPAINT, RGB(0xFA, 0xAF, 0xBB)},
        {SRCINVERT, RGB(0x5A, 0xA5, 0x99)}, {NOTSRCCOPY, RGB(0x0F, 0xF0, 0xCC)}, {SRCERASE, RGB(0x50, 0x05, 0x11)},
    };
    for (const auto& c : cases) {
        memory_dc src(1, 1, RGB(0xF0, 0x0F, 0x33));
        memory_dc dst(1, 1, RGB(0xAA, 0xAA, 0xAA));
        BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, c.rop);
        EXPECT_EQ(dst.at(0, 0), c.expected) << std::hex << c.rop;
    }
}

TEST(Raster, BitBltWithinOneSurfaceReadsThePixelsAsTheyWere) {
    memory_dc m(5, 1);
    SetPixel(m.dc(), 0, 0, red);
    SetPixel(m.dc(), 1, 0, blue);
    BitBlt(m.dc(), 1, 0, 4, 1, m.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(m.picture(legend), (picture{"rrb.."}));
}

// ## StretchBlt: each destination pixel samples the source pixel under its centre.
TEST(Raster, StretchBltUpscalesTheBannerSourceExtent) {
    // A 450 x 225 bitmap whose every pixel names its own column and row, stretched from the
    // extent 449 x 224 over 450 x 244: the last column and row never show, every other one does.
    memory_dc src(450, 225);
    for (int y = 0; y < 225; ++y)
        for (int x = 0; x < 450; ++x) SetPixel(src.dc(), x, y, RGB(x & 0xFF, x >> 8, y));
    memory_dc dst(450, 244);
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 450, 244, src.dc(), 0, 0, 449, 224, SRCCOPY));
    std::vector<int> column_hits(450), row_hits(225);
    for (int y = 0; y < 244; ++y)
        for (int x = 0; x < 450; ++x) {
            const COLORREF c = dst.at(x, y);
            const int sx = GetRValue(c) | (GetGValue(c) << 8), sy = GetBValue(c);
            ASSERT_EQ(sx, (2 * x + 1) * 449 / 900) << x << "," << y;
            ASSERT_EQ(sy, ((2 * y + 1) * 224 - 1) / 488) << x << "," << y;
            ++column_hits[sx];
            ++row_hits[sy];
        }
    EXPECT_EQ(column_hits[449], 0);
    EXPECT_EQ(row_hits[224], 0);
    for (int x = 0; x < 449; ++x) EXPECT_GT(column_hits[x], 0) << x;
    for (int y = 0; y < 224; ++y) EXPECT_GT(row_hits[y], 0) << y;
    // One column of 450 and twenty rows of 244 are doubled.
    EXPECT_EQ(std::count(column_hits.begin(), column_hits.end(), 2 * 244), 1);
    EXPECT_EQ(std::count(row_hits.begin(), row_hits.end(), 2 * 450), 20);
    // The centres of these rows fall exactly between two source rows: they repeat the row above,
    // as on the real platform.
    for (int y : {30, 91, 152, 213}) EXPECT_EQ(dst.at(0, y), dst.at(0, y - 1)) << y;
}

// ## StretchBlt: an enlarging axis, walked from each origin, as the real platform draws it under Wine.
TEST(Raster, StretchBltEnlargesTakingTheEarlierPixelWhereACentreFallsBetweenTwo) {
    struct {
        int src, dst;
        bool dst_negative, src_negative;
        std::vector<int> shown;
    } cases[] = {
        {2, 4, false, false, {0, 0, 1, 1}},
        {4, 6, false, false, {0, 0, 1, 2, 2, 3}},
        {6, 9, false, false, {0, 0, 1, 2, 2, 3, 4, 4, 5}},
        {2, 4, true, false, {1, 1, 0, 0}},
        {4, 6, true, false, {3, 2, 2, 1, 0, 0}},
        // Not mirrored, but walked from the right: the earlier pixel is the one on the right.
        {4, 6, true, true, {0, 1, 1, 2, 3, 3}},
        {6, 9, true, true, {0, 1, 1, 2, 3, 3, 4, 5, 5}},
    };
    for (const auto& c : cases) {
        memory_dc src(c.src, 1), dst(c.dst, 1);
        for (int x = 0; x < c.src; ++x) SetPixel(src.dc(), x, 0, RGB(x, 0, 0));
        SetStretchBltMode(dst.dc(), COLORONCOLOR);
        StretchBlt(dst.dc(), c.dst_negative ? c.dst - 1 : 0, 0, c.dst_negative ? -c.dst : c.dst, 1, src.dc(),
                   c.src_negative ? c.src - 1 : 0, 0, c.src_negative ? -c.src : c.src, 1, SRCCOPY);
        std::vector<int> shown;
        for (int x = 0; x < c.dst; ++x) shown.push_back(GetRValue(dst.at(x, 0)));
        EXPECT_EQ(shown, c.shown) << c.src << " over " << c.dst << (c.dst_negative ? ", destination negative" : "")
                                  << (c.src_negative ? ", source negative" : "");
    }
}

// ## StretchBlt: shrinking ANDs (BLACKONWHITE), ORs (WHITEONBLACK) or samples (COLORONCOLOR).
TEST(Raster, StretchBltShrinksUnderEachMode) {
    // Source columns: black, white, white, black, white, white; shrunk to three columns, each
    // destination pixel covers two source pixels.
    const picture source{"#..#.."};
    struct mode_case {
        int mode;
        picture expected;
    } cases[] = {
        {BLACKONWHITE, {"##."}}, // black survives where it was
        {WHITEONBLACK, {"..."}}, // white survives
        {COLORONCOLOR, {".#."}}, // takes the last column of each run: 1, 3 and 5
    };
    for (const auto& c : cases) {
        memory_dc src(6, 1);
        for (int x = 0; x < 6; ++x) SetPixel(src.dc(), x, 0, source[0][x] == '#' ? black : white);
        memory_dc dst(3, 1, blue);
        SetStretchBltMode(dst.dc(), c.mode);
        StretchBlt(dst.dc(), 0, 0, 3, 1, src.dc(), 0, 0, 6, 1, SRCCOPY);
        EXPECT_EQ(dst.picture(legend), c.expected) << c.mode;
    }
}

TEST(Raster, StretchBltShrinkingFromPastTheSourceEdgeCombinesOnlyRealPixels) {
    memory_dc src(4, 1);
    SetPixel(src.dc(), 0, 0, black);
    memory_dc dst(3, 1, blue);
    StretchBlt(dst.dc(), 0, 0, 3, 1, src.dc(), -2, 0, 6, 1, SRCCOPY);
    // Column 0 covers only source columns -2 and -1, which do not exist: it is left alone.
    EXPECT_EQ(dst.picture(legend), (picture{"b#."}));
}

TEST(Raster, StretchBltShrinksInBothDirections) {
    // A 4 x 4 source with a single black pixel at (1, 2) shrunk to 2 x 2: runs of two each way.
    // COLORONCOLOR takes the last column of a run and the first row, so (1, 2) shows at (0, 1).
    memory_dc src(4, 4);
    SetPixel(src.dc(), 1, 2, black);
    struct mode_case {
        int mode;
        picture expected;
    } cases[] = {{BLACKONWHITE, {"..", "#."}}, {WHITEONBLACK, {"..", ".."}}, {COLORONCOLOR, {"..", "#."}}};
    for (const auto& c : cases) {
        memory_dc dst(2, 2, blue);
        SetStretchBltMode(dst.dc(), c.mode);
        StretchBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 4, 4, SRCCOPY);
        EXPECT_EQ(dst.picture(legend), c.expected) << c.mode;
    }
}

// ## StretchBlt: which source pixels a shrinking axis combines, and which one it takes, walked
// from each origin. Source pixel i is white but for bit i of its colour under BLACKONWHITE (the
// AND of a run is white but for the run's bits), black but for bit i under WHITEONBLACK, and has
// the value i under COLORONCOLOR, so that one blit shows every destination pixel's run: written
// as its source indices, '-' where the destination pixel is left as it was.
std::string runs_shown(int mode, bool down, int src_size, int dst_size, int x, int w, int sx, int sw) {
    const auto at = [down](int i) { return down ? POINT{0, i} : POINT{i, 0}; };
    memory_dc src(down ? 1 : src_size, down ? src_size : 1), dst(down ? 1 : dst_size, down ? dst_size : 1, blue);
    for (int i = 0; i < src_size; ++i) {
        const COLORREF c = mode == BLACKONWHITE ? 0xFFFFFF & ~(1u << i) : mode == WHITEONBLACK ? 1u << i : RGB(i, 0, 0);
        SetPixel(src.dc(), at(i).x, at(i).y, c);
    }
    SetStretchBltMode(dst.dc(), mode);
    if (down) StretchBlt(dst.dc(), 0, x, 1, w, src.dc(), 0, sx, 1, sw, SRCCOPY);
    else StretchBlt(dst.dc(), x, 0, w, 1, src.dc(), sx, 0, sw, 1, SRCCOPY);
    std::string shown;
    for (int k = 0; k < dst_size; ++k) {
        if (k > 0) shown += '|';
        const COLORREF c = dst.at(at(k).x, at(k).y);
        if (c == blue) shown += '-';
        else if (mode == COLORONCOLOR) shown += static_cast<char>('0' + GetRValue(c));
        else
            for (int i = 0; i < src_size; ++i)
                if (((c >> i) & 1) == (mode == WHITEONBLACK ? 1u : 0u)) shown += static_cast<char>('0' + i);
    }
    return shown;
}

TEST(Raster, StretchBltShrinkingCombinesRunsWalkedFromEachOrigin) {
    struct run_case {
        const char* name;
        int src_size, dst_size, x, w, sx, sw;
        const char* combined; // BLACKONWHITE and WHITEONBLACK
        const char* across;   // COLORONCOLOR along a row: the last existing pixel of the run walked
        const char* down;     // COLORONCOLOR down a column: the first
    } cases[] = {
        {"6 over 4: k * 6 / 4 rounded half up", 6, 4, 0, 4, 0, 6, "01|2|34|5", "1|2|4|5", "0|2|3|5"},
        {"8 over 3", 8, 3, 0, 3, 0, 8, "012|34|567", "2|4|7", "0|3|5"},
        {"9 over 4", 9, 4, 0, 4, 0, 9, "01|234|56|78", "1|4|6|8", "0|2|5|7"},
        {"5 over 1 stops one short", 5, 1, 0, 1, 0, 5, "0123", "3", "0"},
        {"5 over 1 from the right takes all five", 5, 1, 0, -1, 0, 5, "01234", "4", "0"},
        {"5 over 1 from the source's end takes all five", 5, 1, 0, 1, 4, -5, "01234", "0", "4"},
        {"destination walked from the right", 6, 4, 3, -4, 0, 6, "5|34|2|01", "5|4|2|1", "5|3|2|0"},
        {"source walked from its end", 6, 4, 0, 4, 5, -6, "45|3|12|0", "4|3|1|0", "5|3|2|0"},
        {"both walked backwards: other runs", 6, 4, 3, -4, 5, -6, "0|12|3|45", "0|1|3|4", "0|2|3|5"},
        {"a run partly past the source takes what is there", 4, 3, 0, 3, -1, 6, "0|12|3", "0|2|3", "0|1|3"},
        {"a run wholly past the source leaves its pixel", 4, 3, 0, 3, -2, 6, "-|01|23", "-|1|3", "-|0|2"},
        {"the destination's clipped part is skipped", 6, 4, -1, 4, 0, 6, "2|34|5|-", "2|4|5|-", "2|3|5|-"},
    };
    for (const auto& c : cases)
        for (bool down : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (down ? ", down a column" : ", along a row"));
            for (int mode : {BLACKONWHITE, WHITEONBLACK})
                EXPECT_EQ(runs_shown(mode, down, c.src_size, c.dst_size, c.x, c.w, c.sx, c.sw), c.combined) << mode;
            EXPECT_EQ(runs_shown(COLORONCOLOR, down, c.src_size, c.dst_size, c.x, c.w, c.sx, c.sw),
                      down ? c.down : c.across);
        }
}

// ## StretchBlt: opposite signs of the extents mirror the image.
TEST(Raster, StretchBltMirrorsByNegativeExtents) {
    memory_dc src(3, 2);
    SetPixel(src.dc(), 0, 0, red);
    SetPixel(src.dc(), 2, 1, blue);
    struct mirror_case {
        const char* name;
        int x, y, w, h, sx, sy, sw, sh;
        picture expected;
    } cases[] = {
        // A negative extent runs back from the origin pixel itself.
        {"horizontal, destination", 2, 0, -3, 2, 0, 0, 3, 2, {"..r", "b.."}},
        {"horizontal, source", 0, 0, 3, 2, 2, 0, -3, 2, {"..r", "b.."}},
        {"vertical", 0, 1, 3, -2, 0, 0, 3, 2, {"..b", "r.."}},
        {"both negative is no mirror", 2, 1, -3, -2, 2, 1, -3, -2, {"r..", "..b"}},
        {"doubled and mirrored", 5, 0, -6, 2, 0, 0, 3, 2, {"....rr", "bb...."}},
    };
    for (const auto& c : cases) {
        memory_dc dst(static_cast<int>(c.expected[0].size()), 2);
        StretchBlt(dst.dc(), c.x, c.y, c.w, c.h, src.dc(), c.sx, c.sy, c.sw, c.sh, SRCCOPY);
        EXPECT_EQ(dst.picture(legend), c.expected) << c.name;
    }
}

} // namespace
