// Raster operations, pixel for pixel. Each test names the rule of SEMANTICS.md it checks.
#include "platform/gdi/handle_table.h"
#include "platform/gdi/wingdi.h"
#include "tests/support/memory_dc.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using test::memory_dc;
using picture = std::vector<std::string>;

constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 255);
const std::map<COLORREF, char> legend{{white, '.'}, {black, '#'}, {red, 'r'}, {blue, 'b'}};

// Selects a brush (and pen) for the duration of a test step.
class selected {
public:
    selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~selected() { SelectObject(dc_, previous_); }
    selected(const selected&) = delete;
    selected& operator=(const selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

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

// ## Rectangles and fills: PatBlt applies a pattern-and-destination ROP over a normalised rectangle.
TEST(Raster, PatBltRasterOperations) {
    struct patblt_case {
        const char* name;
        int x, y, w, h;
        DWORD rop;
        picture expected;
    } cases[] = {
        {"PATCOPY", 1, 1, 3, 2, PATCOPY, {"#.....", ".rrr..", ".rrr.."}},
        {"negative extents cover [x+w, x)", 4, 3, -3, -2, PATCOPY, {"#.....", ".rrr..", ".rrr.."}},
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

// ## Rectangles and fills: FillRect uses a brush that is not selected, and does not normalise.
TEST(Raster, FillRectWithAnUnselectedBrush) {
    memory_dc m(4, 3);
    HBRUSH brush = CreateSolidBrush(red);
    HGDIOBJ selected_before = GetCurrentObject(m.dc(), OBJ_BRUSH);
    RECT r{1, 0, 3, 2};
    EXPECT_TRUE(FillRect(m.dc(), &r, brush));
    EXPECT_EQ(GetCurrentObject(m.dc(), OBJ_BRUSH), selected_before);
    RECT inverted{3, 3, 0, 0};
    FillRect(m.dc(), &inverted, brush);
    RECT hollow{0, 2, 4, 3};
    FillRect(m.dc(), &hollow, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(m.picture(legend), (picture{".rr.", ".rr.", "...."}));
    EXPECT_FALSE(FillRect(m.dc(), &r, nullptr));
    EXPECT_FALSE(FillRect(m.dc(), nullptr, brush));
    // The brush was only lent: it can be deleted at once.
    EXPECT_TRUE(DeleteObject(brush));
}

// ## Coordinates: the viewport origin moves every operation; extreme coordinates are harmless.
TEST(Raster, ViewportOriginAndExtremeCoordinates) {
    memory_dc m(4, 3);
    HBRUSH brush = CreateSolidBrush(red);
    SetViewportOrgEx(m.dc(), 2, 1, nullptr);
    RECT r{0, 0, 1, 1};
    FillRect(m.dc(), &r, brush);
    EXPECT_EQ(GetPixel(m.dc(), 0, 0), red); // reading goes through the same origin
    SetViewportOrgEx(m.dc(), INT_MAX, INT_MIN, nullptr);
    FillRect(m.dc(), &r, brush);
    SetViewportOrgEx(m.dc(), 0, 0, nullptr);
    {
        selected b(m.dc(), brush);
        EXPECT_TRUE(PatBlt(m.dc(), INT_MAX, INT_MAX, INT_MAX, INT_MAX, PATCOPY));
        EXPECT_TRUE(PatBlt(m.dc(), INT_MIN, INT_MIN, INT_MIN, INT_MIN, PATCOPY));
        EXPECT_TRUE(StretchBlt(m.dc(), 0, 0, INT_MAX, INT_MAX, m.dc(), INT_MIN, 0, INT_MAX, 1, SRCCOPY));
    }
    EXPECT_EQ(m.picture(legend), (picture{"....", "..r.", "...."}));
    RECT everything{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    SetViewportOrgEx(m.dc(), INT_MAX, INT_MAX, nullptr);
    FillRect(m.dc(), &everything, brush);
    SetViewportOrgEx(m.dc(), 0, 0, nullptr);
    EXPECT_EQ(m.count(red), 12);
    DeleteObject(brush);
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
        {SRCCOPY, RGB(0xF0, 0x0F, 0x33)},  {SRCAND, RGB(0xA0, 0x0A, 0x22)}, {SRCPAINT, RGB(0xFA, 0xAF, 0xBB)},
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

// ## StretchBlt: an enlarging axis, mirrored or not, as the real platform draws it under Wine.
TEST(Raster, StretchBltEnlargesTakingTheEarlierPixelWhereACentreFallsBetweenTwo) {
    struct {
        int src, dst;
        bool mirrored;
        std::vector<int> shown;
    } cases[] = {
        {2, 4, false, {0, 0, 1, 1}},
        {4, 6, false, {0, 0, 1, 2, 2, 3}},
        {6, 9, false, {0, 0, 1, 2, 2, 3, 4, 4, 5}},
        {2, 4, true, {1, 1, 0, 0}},
        {4, 6, true, {3, 2, 2, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        memory_dc src(c.src, 1), dst(c.dst, 1);
        for (int x = 0; x < c.src; ++x) SetPixel(src.dc(), x, 0, RGB(x, 0, 0));
        SetStretchBltMode(dst.dc(), COLORONCOLOR);
        if (c.mirrored) StretchBlt(dst.dc(), c.dst - 1, 0, -c.dst, 1, src.dc(), 0, 0, c.src, 1, SRCCOPY);
        else StretchBlt(dst.dc(), 0, 0, c.dst, 1, src.dc(), 0, 0, c.src, 1, SRCCOPY);
        std::vector<int> shown;
        for (int x = 0; x < c.dst; ++x) shown.push_back(GetRValue(dst.at(x, 0)));
        EXPECT_EQ(shown, c.shown) << c.src << " over " << c.dst << (c.mirrored ? ", mirrored" : "");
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
        {COLORONCOLOR, {".#."}}, // samples the centre columns 1, 3 and 5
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
    // A 4 x 4 source with a single black pixel at (1, 2) shrunk to 2 x 2.
    memory_dc src(4, 4);
    SetPixel(src.dc(), 1, 2, black);
    struct mode_case {
        int mode;
        picture expected;
    } cases[] = {{BLACKONWHITE, {"..", "#."}}, {WHITEONBLACK, {"..", ".."}}, {COLORONCOLOR, {"..", ".."}}};
    for (const auto& c : cases) {
        memory_dc dst(2, 2, blue);
        SetStretchBltMode(dst.dc(), c.mode);
        StretchBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 4, 4, SRCCOPY);
        EXPECT_EQ(dst.picture(legend), c.expected) << c.mode;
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

TEST(Raster, PixelsOutsideTheSurfaceReadAsInvalid) {
    memory_dc m(2, 2);
    EXPECT_EQ(GetPixel(m.dc(), 2, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(m.dc(), -1, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(m.dc(), 0, 5, red), CLR_INVALID);
    EXPECT_EQ(SetPixel(m.dc(), 1, 1, red), red);
    EXPECT_EQ(GetPixel(m.dc(), 1, 1), red);
}

TEST(Raster, DrawIconWithANullIconDrawsNothing) {
    memory_dc m(2, 2);
    EXPECT_FALSE(DrawIcon(m.dc(), 0, 0, nullptr));
    EXPECT_EQ(m.count(white), 4);
}

TEST(Rectangles, Helpers) {
    auto same = [](const RECT& a, RECT b) { return EqualRect(&a, &b) != FALSE; };
    RECT r{};
    SetRect(&r, 1, 2, 5, 6);
    OffsetRect(&r, -1, 3);
    EXPECT_TRUE(same(r, {0, 5, 4, 9}));
    RECT copy{};
    CopyRect(&copy, &r);
    EXPECT_TRUE(same(copy, r));
    InflateRect(&copy, 1, -1);
    EXPECT_TRUE(same(copy, {-1, 6, 5, 8}));
    const RECT lower{2, 0, 10, 7}, far_away{10, 10, 11, 11}, empty{8, 8, 8, 8};
    RECT both{};
    EXPECT_TRUE(IntersectRect(&both, &r, &lower));
    EXPECT_TRUE(same(both, {2, 5, 4, 7}));
    EXPECT_FALSE(IntersectRect(&both, &r, &far_away));
    EXPECT_TRUE(IsRectEmpty(&both));
    RECT u{};
    UnionRect(&u, &r, &empty); // an empty rectangle adds nothing
    EXPECT_TRUE(same(u, r));
    EXPECT_TRUE(PtInRect(&r, POINT{0, 5}));
    EXPECT_FALSE(PtInRect(&r, POINT{4, 5})); // right and bottom are outside
    EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
    EXPECT_FALSE(CopyRect(&copy, nullptr));
}

TEST(Raster, LiveObjectCountIsUnchangedByDrawing) {
    const std::size_t start = gdi::live_object_count();
    for (int i = 0; i < 50; ++i) {
        memory_dc m(8, 8);
        HBRUSH b = CreateSolidBrush(RGB(i, 0, 0));
        RECT r{0, 0, 8, 8};
        FillRect(m.dc(), &r, b);
        StretchBlt(m.dc(), 0, 0, 4, 4, m.dc(), 0, 0, 8, 8, SRCCOPY);
        DeleteObject(b);
    }
    EXPECT_EQ(gdi::live_object_count(), start);
}

} // namespace
