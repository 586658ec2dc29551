// Raster operations, pixel for pixel, on our platform alone: what the real platform does not
// answer as we do (or crashes on), coordinates and helpers. Each test names the rule of
// SEMANTICS.md it checks. Fills, rectangles and blits, which the real platform draws by the same
// rules, are tested on both platforms (tests/portable/shared_raster_test.cpp).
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

// ## Rectangles and fills: FillRect without a rectangle, or with a handle that is no brush, fails.
TEST(Raster, FillRectRefusesWhatIsNoRectangleOrBrush) {
    memory_dc m(2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, red);
    RECT r{0, 0, 2, 2};
    EXPECT_FALSE(FillRect(m.dc(), &r, reinterpret_cast<HBRUSH>(pen)));
    HBRUSH brush = CreateSolidBrush(red);
    EXPECT_FALSE(FillRect(m.dc(), nullptr, brush));
    EXPECT_EQ(m.count(white), 4);
    DeleteObject(brush);
    DeleteObject(pen);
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

// ## Rectangles and fills: SetPixel outside the surface fails with CLR_INVALID (the documented
// answer; Wine returns the colour).
TEST(Raster, SettingAPixelOutsideTheSurfaceFails) {
    memory_dc m(2, 2);
    EXPECT_EQ(SetPixel(m.dc(), 0, 5, red), CLR_INVALID);
    EXPECT_EQ(SetPixel(m.dc(), -1, 0, red), CLR_INVALID);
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
