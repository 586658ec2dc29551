// Handles: validation of stale, foreign and null handles, stock objects, selection rules and the
// live-object count.
#include "platform/gdi/object_handles.h"
#include "platform/gdi/surface_dc.h"
#include "platform/gdi/wingdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Runs 100 rounds, so any handle a round fails to release would pile up and the final comparison
// with the starting live count would fail.
TEST(HandleTable, CreateSelectDeleteReturnsLiveCountToStart) {
    const std::size_t start = gdi::live_object_count();
    for (int round = 0; round < 100; ++round) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bm = CreateCompatibleBitmap(dc, 8, 8);
        HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
        LOGFONT lf{};
        lf.lfHeight = -12;
        HFONT font = CreateFontIndirect(&lf);
        HGDIOBJ old_bm = SelectObject(dc, bm);
        HGDIOBJ old_brush = SelectObject(dc, brush);
        HGDIOBJ old_pen = SelectObject(dc, pen);
        HGDIOBJ old_font = SelectObject(dc, font);
        // The count rises by five: the context counts as a live object along with the bitmap,
        // brush, pen and font, and selecting them adds nothing.
        EXPECT_EQ(gdi::live_object_count(), start + 5);
        // The originals go back first, because DeleteObject refuses an object still selected into
        // a context (see the next test).
        SelectObject(dc, old_bm);
        SelectObject(dc, old_brush);
        SelectObject(dc, old_pen);
        SelectObject(dc, old_font);
        EXPECT_TRUE(DeleteObject(bm));
        EXPECT_TRUE(DeleteObject(brush));
        EXPECT_TRUE(DeleteObject(pen));
        EXPECT_TRUE(DeleteObject(font));
        EXPECT_TRUE(DeleteDC(dc));
    }
    EXPECT_EQ(gdi::live_object_count(), start);
}

// A selected brush and bitmap are each refused by DeleteObject and must keep working, until
// deselection or the context's deletion frees them.
TEST(HandleTable, DeletingASelectedObjectFailsAndLeavesItUsable) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, 4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    HGDIOBJ old_bm = SelectObject(dc, bm);
    HGDIOBJ old_brush = SelectObject(dc, brush);

    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(bm));
    // Both still work: the brush paints, the bitmap holds the paint.
    EXPECT_TRUE(PatBlt(dc, 0, 0, 4, 4, PATCOPY));
    // PATCOPY fills with the selected brush, so reading its colour back at the far corner shows
    // that the brush still paints and the bitmap still stores.
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(10, 20, 30));
    LOGBRUSH lb{};
    EXPECT_EQ(GetObject(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(10, 20, 30));

    // Once deselected they can go, and a deleted context releases what it held.
    EXPECT_EQ(SelectObject(dc, old_brush), brush);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(bm));
    (void)old_bm;
}

TEST(HandleTable, StaleForeignAndNullHandlesAreRejected) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
    ASSERT_TRUE(DeleteObject(brush));
    // Stale: the slot may be reused, the old handle must not reach the new object.
    HBRUSH fresh = CreateSolidBrush(RGB(2, 2, 2));
    EXPECT_FALSE(DeleteObject(brush));
    LOGBRUSH lb{};
    EXPECT_EQ(GetObject(brush, sizeof lb, &lb), 0);
    // GetObjectType answers 0 when a handle names no live object.
    EXPECT_EQ(GetObjectType(brush), 0u);

    HDC dc = CreateCompatibleDC(nullptr);
    const int junk_storage = 0;
    // A handle made from the address of a local int: readable memory that the handle table never
    // issued.
    const auto junk = reinterpret_cast<HGDIOBJ>(const_cast<int*>(&junk_storage));
    // An arbitrary integer that no creation call returned.
    const auto wild = reinterpret_cast<HGDIOBJ>(std::uintptr_t{0xDEADBEEF});
    // Each bad value is tried both as an object and, cast, as a context, and every call must give
    // its own failure value: nullptr, FALSE, 0 or CLR_INVALID.
    for (HGDIOBJ bad : {HGDIOBJ{nullptr}, static_cast<HGDIOBJ>(brush), junk, wild}) {
        EXPECT_EQ(SelectObject(dc, bad), nullptr);
        EXPECT_FALSE(DeleteObject(bad));
        EXPECT_EQ(GetObject(bad, sizeof lb, &lb), 0);
        EXPECT_EQ(SetBkMode(static_cast<HDC>(bad), TRANSPARENT), 0);
        EXPECT_FALSE(PatBlt(static_cast<HDC>(bad), 0, 0, 1, 1, PATCOPY));
        // CreateCompatibleDC(nullptr) is the valid request for a memory context, so null is not
        // tried here.
        if (bad != nullptr) {
            EXPECT_EQ(CreateCompatibleDC(static_cast<HDC>(bad)), nullptr);
        }
    }
    // Foreign: a handle of another kind is not accepted where a context is expected, and a
    // context is not an object that DeleteObject deletes.
    EXPECT_EQ(SetTextColor(reinterpret_cast<HDC>(fresh), 0), CLR_INVALID);
    // A context is refused by DeleteObject and only goes through DeleteDC, as the next lines show.
    EXPECT_FALSE(DeleteObject(dc));
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(fresh)));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(fresh));
}

// The slot a handle names: its low 20 bits, as the handle table lays handles out.
std::uintptr_t slot_of(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle) & 0xFFFFF; }

// Frees the old brush and 1100 others, then creates and deletes brushes one at a time, for at most
// 20000 tries, until one lands in the old brush's slot; at every step the old handle must stay
// dead and the new brush intact.
TEST(HandleTable, AHandleIsRefusedOnceItsSlotHoldsAnotherObjectOfItsKind) {
    const std::size_t start = gdi::live_object_count();
    HBRUSH old = CreateSolidBrush(RGB(1, 1, 1));
    // Slots are reused only once many are free: free enough, the old one among the first.
    std::vector<HBRUSH> batch(1100);
    for (HBRUSH& b : batch) b = CreateSolidBrush(RGB(2, 2, 2));
    ASSERT_TRUE(DeleteObject(old));
    for (HBRUSH b : batch) ASSERT_TRUE(DeleteObject(b));
    bool reused = false;
    for (int i = 0; i < 20000 && !reused; ++i) {
        HBRUSH fresh = CreateSolidBrush(RGB(3, 3, 3));
        // Even when the slots match, the whole handle must differ, so the bits above the low 20
        // are what tell the two brushes apart.
        ASSERT_NE(fresh, old);
        reused = slot_of(fresh) == slot_of(old);
        EXPECT_EQ(GetObjectType(old), 0u);
        LOGBRUSH lb{};
        EXPECT_EQ(GetObject(old, sizeof lb, &lb), 0);
        EXPECT_FALSE(DeleteObject(old));
        // ASSERT, not EXPECT: if the fresh brush were not found, lb would hold nothing from it for
        // the colour check.
        ASSERT_EQ(GetObject(fresh, sizeof lb, &lb), static_cast<int>(sizeof lb)) << "the new brush survives";
        EXPECT_EQ(lb.lbColor, RGB(3, 3, 3));
        ASSERT_TRUE(DeleteObject(fresh));
    }
    EXPECT_TRUE(reused) << "the old brush's slot never came round again";
    EXPECT_EQ(gdi::live_object_count(), start);
}

TEST(HandleTable, StockObjectsAreDescribedAndSurviveDeletion) {
    const std::size_t start = gdi::live_object_count();
    struct stock_case {
        int index;
        DWORD type;
    } cases[] = {{WHITE_BRUSH, OBJ_BRUSH},  {LTGRAY_BRUSH, OBJ_BRUSH},   {GRAY_BRUSH, OBJ_BRUSH},
                 {DKGRAY_BRUSH, OBJ_BRUSH}, {BLACK_BRUSH, OBJ_BRUSH},    {NULL_BRUSH, OBJ_BRUSH},
                 {WHITE_PEN, OBJ_PEN},      {BLACK_PEN, OBJ_PEN},        {NULL_PEN, OBJ_PEN},
                 {SYSTEM_FONT, OBJ_FONT},   {DEFAULT_GUI_FONT, OBJ_FONT}};
    for (const auto& c : cases) {
        HGDIOBJ o = GetStockObject(c.index);
        ASSERT_NE(o, nullptr) << c.index;
        EXPECT_EQ(GetObjectType(o), c.type) << c.index;
        EXPECT_TRUE(DeleteObject(o)) << c.index; // harmless
        // The type is checked again after DeleteObject to show that the stock object is still
        // live.
        EXPECT_EQ(GetObjectType(o), c.type) << c.index;
    }
    // 99 is not a stock index, so GetStockObject gives null.
    EXPECT_EQ(GetStockObject(99), nullptr);
    LOGPEN lp{};
    ASSERT_EQ(GetObject(GetStockObject(NULL_PEN), sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_NULL));
    LOGBRUSH lb{};
    GetObject(GetStockObject(NULL_BRUSH), sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, BS_NULL);
    EXPECT_EQ(gdi::live_object_count(), start);
}

TEST(HandleTable, GetObjectDescribesEachKind) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, 450, 225);
    BITMAP info{};
    ASSERT_EQ(GetObject(bm, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 450);
    EXPECT_EQ(info.bmHeight, 225);
    // Compatible bitmaps are 32 bpp whatever size is asked for, so each row is width * 4 bytes:
    // 450 * 4 = 1800, with no padding.
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(info.bmPlanes, 1);
    EXPECT_EQ(info.bmWidthBytes, 450 * 4);
    // A null buffer asks for the size; a short buffer gets what fits.
    EXPECT_EQ(GetObject(bm, 0, nullptr), static_cast<int>(sizeof(BITMAP)));

    LOGFONT lf{};
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    lf.lfEscapement = 900;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "MS Sans Serif");
    HFONT font = CreateFontIndirect(&lf);
    LOGFONT back{};
    ASSERT_EQ(GetObject(font, sizeof back, &back), static_cast<int>(sizeof(LOGFONT)));
    // 60 bytes: five LONGs (20), eight BYTE fields (8) and a face name of LF_FACESIZE (32) chars.
    EXPECT_EQ(sizeof(LOGFONT), 60u);
    EXPECT_EQ(back.lfHeight, -16);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(back.lfEscapement, 900);
    EXPECT_STREQ(back.lfFaceName, "MS Sans Serif");
    // A 4-byte buffer receives only the first LOGFONT field, lfHeight, and the return value is the
    // number of bytes copied.
    LONG height_only = 0;
    EXPECT_EQ(GetObject(font, sizeof height_only, &height_only), static_cast<int>(sizeof height_only));
    EXPECT_EQ(height_only, -16);

    // A negative width gives null instead of a bitmap.
    EXPECT_EQ(CreateCompatibleBitmap(dc, -1, 5), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(dc, 1 << 20, 1 << 20), nullptr); // too large to allocate
    DeleteObject(font);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST(HandleTable, ABitmapIsSelectedIntoOneContextAtATime) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(a, 2, 2);
    HGDIOBJ old_a = SelectObject(a, bm);
    ASSERT_NE(old_a, nullptr);
    // bm is already selected into a, so b is refused with null.
    EXPECT_EQ(SelectObject(b, bm), nullptr);
    EXPECT_EQ(SelectObject(a, bm), bm); // reselecting where it already is
    SelectObject(a, old_a);
    // Once a has its original bitmap back, b may take bm.
    HGDIOBJ old_b = SelectObject(b, bm);
    EXPECT_NE(old_b, nullptr);
    DeleteDC(a);
    DeleteDC(b); // releases bm
    EXPECT_TRUE(DeleteObject(bm));
}

// Each setter's first return shows a new context's default: OPAQUE, a white background, black
// text, TA_LEFT | TA_TOP and BLACKONWHITE.
TEST(DeviceContext, AttributeSettersReturnThePreviousValue) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, 7), 0); // not a mode: refused, unchanged
    EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(SetTextColor(dc, RGB(255, 255, 255)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(dc, RGB(9, 9, 9)), RGB(255, 255, 255));
    EXPECT_EQ(SetTextAlign(dc, TA_BASELINE), TA_LEFT | TA_TOP);
    EXPECT_EQ(SetTextAlign(dc, TA_CENTER), TA_BASELINE);
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
    // 0 is refused with a return of 0, and the next line shows that the mode stays COLORONCOLOR.
    EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
    EXPECT_EQ(GetStretchBltMode(dc), COLORONCOLOR);
    POINT p{-1, -1};
    EXPECT_TRUE(GetViewportOrgEx(dc, &p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_TRUE(SetViewportOrgEx(dc, 100, 20, nullptr));
    EXPECT_TRUE(SetViewportOrgEx(dc, 5, 6, &p)); // absolute, not relative
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 20);
    GetViewportOrgEx(dc, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    // A new context starts with the stock black pen, white brush and system font.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    DeleteDC(dc);
}

// What the paint check names: each attribute and object a paint may leave changed, against a
// context as new ones start, whichever kind it is.
TEST(DeviceContext, WhatDiffersFromANewContextIsNamed) {
    struct change_case {
        const char* named;
        void (*change)(HDC);
    } cases[] = {
        {"background mode", [](HDC dc) { SetBkMode(dc, TRANSPARENT); }},
        {"background colour", [](HDC dc) { SetBkColor(dc, RGB(1, 2, 3)); }},
        {"text colour", [](HDC dc) { SetTextColor(dc, RGB(1, 2, 3)); }},
        {"text alignment", [](HDC dc) { SetTextAlign(dc, TA_BASELINE); }},
        {"stretch mode", [](HDC dc) { SetStretchBltMode(dc, COLORONCOLOR); }},
        {"viewport origin", [](HDC dc) { SetViewportOrgEx(dc, 0, 1, nullptr); }},
        {"font", [](HDC dc) { SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)); }},
        {"brush", [](HDC dc) { SelectObject(dc, GetStockObject(NULL_BRUSH)); }},
        {"pen", [](HDC dc) { SelectObject(dc, GetStockObject(NULL_PEN)); }},
    };
    // A 4x4 surface backs the second context, given a region that covers the whole surface.
    gdi::surface pixels(4, 4);
    HDC memory = CreateCompatibleDC(nullptr);
    HDC window = gdi::create_surface_dc(pixels, {1, 1}, gdi::region(RECT{0, 0, 4, 4}));
    // Both a memory context and a surface-backed context must start with no differences and then
    // name exactly one change per case.
    for (HDC dc : {memory, window}) {
        EXPECT_EQ(gdi::changed_from_defaults(dc), "");
        for (const change_case& c : cases) {
            // Each change sits between SaveDC and RestoreDC, so every case starts from defaults
            // and names only its own attribute.
            const int saved = SaveDC(dc);
            c.change(dc);
            EXPECT_EQ(gdi::changed_from_defaults(dc), c.named);
            RestoreDC(dc, saved);
            EXPECT_EQ(gdi::changed_from_defaults(dc), "") << c.named;
        }
    }
    DeleteDC(memory);
    // The surface context is released with delete_surface_dc rather than DeleteDC.
    gdi::delete_surface_dc(window);
}

TEST(DeviceContext, SaveDCAndRestoreDCPutBackObjectsAndAttributes) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(dc, red);
    SetTextColor(dc, RGB(1, 1, 1));
    const int first = SaveDC(dc);
    // Saved states are numbered from 1, so the first save returns 1 and the second returns 2.
    EXPECT_EQ(first, 1);
    SelectObject(dc, blue);
    SetTextColor(dc, RGB(2, 2, 2));
    SetBkMode(dc, TRANSPARENT);
    SetViewportOrgEx(dc, 5, 5, nullptr);
    EXPECT_EQ(SaveDC(dc), 2);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    // A brush a saved state still holds cannot be deleted yet.
    EXPECT_FALSE(DeleteObject(red));
    EXPECT_TRUE(RestoreDC(dc, -1)); // back to the second save
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), blue);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_TRUE(RestoreDC(dc, first)); // and to the first
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), red);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 1, 1));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    POINT origin{-1, -1};
    GetViewportOrgEx(dc, &origin);
    // The origin set to (5, 5) after the first save reads 0 again.
    EXPECT_EQ(origin.x, 0);
    // Restoring a state removes it and every later one, so after returning to the first save
    // neither 1 nor -1 has anything left.
    EXPECT_FALSE(RestoreDC(dc, 1)); // nothing saved any more
    EXPECT_FALSE(RestoreDC(dc, -1));
    // blue was held only by the second saved state, which is now gone, so it deletes at once; red
    // is still selected and must be swapped out first.
    EXPECT_TRUE(DeleteObject(blue));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(red));
    // Saved states held by a context that goes are released with it.
    HBRUSH kept = CreateSolidBrush(RGB(3, 3, 3));
    SelectObject(dc, kept);
    SaveDC(dc);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    // kept is no longer current, but the saved state still holds it.
    EXPECT_FALSE(DeleteObject(kept));
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(kept));
}

} // namespace
