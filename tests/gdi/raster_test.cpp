// Raster operations, pixel for pixel, on our platform alone: fills, coordinates and pixels. Each
// test names the rule of SEMANTICS.md it checks. Rectangles and blits, which the real platform
// draws by the same rules, are tested on both platforms (tests/portable/shared_raster_test.cpp).
#include "platform/gdi/object_handles.h"
#include "platform/gdi/wingdi.h"
#include "tests/support/memory_dc.h"
#include "tests/support/selected.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using test::black;
using test::blue;
using test::legend;
using test::memory_dc;
using test::picture;
using test::red;
using test::selected;
using test::white;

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
