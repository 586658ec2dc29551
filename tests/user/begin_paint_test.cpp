// BeginPaint step by step: the non-client area first, then the area the paint may touch (where
// the window can be seen, and what of its children a parent paints under), then the erase.
#include "tests/support/headless.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using test::spy;

// Tests BeginPaint on the headless fixture in three tables of cases and one standalone case. Each
// case builds fresh spy windows, pumps away their creation paints, invalidates one of them and
// begins its paint. The tests then check what the paint context reaches, which WM_ERASEBKGND and
// WM_NCPAINT messages it sends, and what each window still owes. A spy behaviour stands in for the
// window's answers. The last test checks that BeginPaint returns null, and leaves no GDI object
// behind, when the window is destroyed during its own non-client paint.
constexpr COLORREF red = RGB(255, 0, 0);

class BeginPaintSteps : public test::headless {
protected:
    // Paints everything the paint begun now may touch, and returns where it reached on the
    // top-level window ('#'), read through its window context, which no child clips.
    std::vector<std::string> reach_of_paint(HWND top, HWND target) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(target, &ps);
        EXPECT_NE(dc, nullptr);
        // This rectangle is far larger than any window here and starts at negative coordinates, so
        // only the paint context's clipping decides which pixels turn red.
        const RECT everything{-100, -100, 100, 100};
        HBRUSH brush = CreateSolidBrush(red);
        FillRect(dc, &everything, brush);
        DeleteObject(brush);
        // The paint context is given back before the top-level window's context is taken for
        // reading.
        EndPaint(target, &ps);
        RECT size;
        GetWindowRect(top, &size);
        // The top-level windows here have no edges, so this window context's (0, 0) is also the
        // client area's origin and the pictures use the coordinates the cases give.
        HDC read = GetWindowDC(top);
        std::vector<std::string> picture;
        for (int y = 0; y < size.bottom - size.top; ++y) {
            std::string row;
            // Any colour but red reads as '.', whatever the background or the children drew.
            for (int x = 0; x < size.right - size.left; ++x) row += GetPixel(read, x, y) == red ? '#' : '.';
            picture.push_back(row);
        }
        ReleaseDC(top, read);
        return picture;
    }
    // A null rectangle makes GetUpdateRect report only whether an update region remains. FALSE
    // keeps it from erasing.
    static bool owes_paint(HWND h) { return GetUpdateRect(h, nullptr, FALSE) != FALSE; }
};

// A 12 x 6 top-level window with two overlapping children: A at (1, 1)-(6, 4) above B at
// (4, 2)-(10, 6) in the z-order.
TEST_F(BeginPaintSteps, ThePaintReachesWhatTheWindowShowsAndAParentPaintsUnderChildrenThatDoNotClip) {
    enum target { top_window, child_a, child_b };
    struct area_case {
        const char* what;
        DWORD top_style, a_style, b_style;
        target painted;
        std::optional<RECT> invalid; // client coordinates of the painted window; none: all of it
        std::vector<std::string> picture;
        bool a_owes, b_owes; // after the paint: the parent painted over them
        // clang-format off
    } cases[] = {
        {"a parent without WS_CLIPCHILDREN paints under its children", 0, 0, 0, top_window, std::nullopt,
         {"############", "############", "############", "############", "############", "############"},
         true, true},
        {"a parent with WS_CLIPCHILDREN keeps off them", WS_CLIPCHILDREN, 0, 0, top_window, std::nullopt,
         {"############", "#.....######", "#.........##", "#.........##", "####......##", "####......##"},
         false, false},
        {"only what was invalidated, and only the children under it", 0, 0, 0, top_window, RECT{0, 0, 3, 2},
         {"###.........", "###.........", "............", "............", "............", "............"},
         true, false},
        {"a child beneath a sibling paints over it unless it clips siblings", 0, 0, 0, child_b, std::nullopt,
         {"............", "............", "....######..", "....######..", "....######..", "....######.."},
         false, false},
        {"a child with WS_CLIPSIBLINGS keeps off the sibling above it", 0, 0, WS_CLIPSIBLINGS, child_b,
         std::nullopt,
         {"............", "............", "......####..", "......####..", "....######..", "....######.."},
         false, false},
        {"the sibling beneath clips nothing of the one above", 0, WS_CLIPSIBLINGS, 0, child_a, std::nullopt,
         {"............", ".#####......", ".#####......", ".#####......", "............", "............"},
         false, false},
        {"a parent's WS_CLIPCHILDREN does not clip its children's own paints", WS_CLIPCHILDREN, 0, 0, child_a,
         std::nullopt,
         {"............", ".#####......", ".#####......", ".#####......", "............", "............"},
         false, false},
    };
    // clang-format on
    for (const area_case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND top = make_top(12, 6, WS_POPUP | WS_VISIBLE | c.top_style);
        HWND a = make_child(top, "Spy", {1, 1, 6, 4}, WS_VISIBLE | c.a_style);
        HWND b = make_child(top, "Spy", {4, 2, 10, 6}, WS_VISIBLE | c.b_style);
        // The creation paints are run first, so the only paint owed is the one this case asks for.
        pump();
        const HWND target = c.painted == top_window ? top : c.painted == child_a ? a : b;
        // Worked example for the third case: invalidating (0, 0)-(3, 2) on the top reddens a 3 x 2
        // corner. It overlaps A at (1, 1) but not B, which starts at x = 4, so afterwards only A
        // owes a paint.
        if (c.invalid) InvalidateRect(target, &*c.invalid, FALSE);
        else InvalidateRect(target, nullptr, FALSE);
        // The children have painted since: what they owe afterwards is what this paint covers.
        for (HWND h : {top, a, b})
            if (h != target) ValidateRect(h, nullptr);
        EXPECT_EQ(reach_of_paint(top, target), c.picture);
        EXPECT_EQ(owes_paint(a), c.a_owes);
        EXPECT_EQ(owes_paint(b), c.b_owes);
        // Whatever the paint reached, BeginPaint validates the window it was begun on.
        EXPECT_FALSE(owes_paint(target));
        // Destroying the top also takes its children, so each case starts with no windows.
        DestroyWindow(top);
    }
}

TEST_F(BeginPaintSteps, TheBackgroundIsErasedOnlyWhenAnInvalidationAskedAndFEraseSaysWhetherItStillIs) {
    struct erase_case {
        const char* what;
        std::vector<BOOL> erase_asked; // one invalidation each
        LRESULT erased;                // what WM_ERASEBKGND answers
        bool sent;
        BOOL f_erase;
        // clang-format off
    } cases[] = {
        {"no erase asked", {FALSE}, 1, false, FALSE},
        {"erased by the window", {TRUE}, 1, true, FALSE},
        {"left to the paint", {TRUE}, 0, true, TRUE},
        {"any invalidation since the last paint may ask", {TRUE, FALSE}, 1, true, FALSE},
    };
    // clang-format on
    for (const erase_case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND top = make_top(20, 10);
        pump();
        std::vector<HDC> erased_with;
        // This handler records the context each WM_ERASEBKGND carries and answers with the case's
        // value. Every other message falls through to the default.
        spy::behaviour() = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_ERASEBKGND) return std::nullopt;
            erased_with.push_back(reinterpret_cast<HDC>(w));
            return c.erased;
        };
        // Invalidations add up: one that asks for an erase is enough, even if a later one does
        // not.
        for (const BOOL erase : c.erase_asked) InvalidateRect(top, nullptr, erase);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(top, &ps);
        // fErase is TRUE only when the window answered zero, leaving the background for the paint
        // itself.
        EXPECT_EQ(ps.fErase, c.f_erase);
        // The erase must be sent exactly once, and with the very context BeginPaint returns.
        EXPECT_EQ(erased_with, c.sent ? std::vector<HDC>{dc} : std::vector<HDC>{});
        EndPaint(top, &ps);
        // Once asked, an erase is done: the next paint owes none.
        erased_with.clear();
        InvalidateRect(top, nullptr, FALSE);
        BeginPaint(top, &ps);
        EXPECT_TRUE(erased_with.empty());
        EXPECT_EQ(ps.fErase, FALSE);
        EndPaint(top, &ps);
        // The handler refers to this iteration's locals, so it is cleared before they go out of
        // scope.
        spy::behaviour() = nullptr;
        DestroyWindow(top);
    }
}

TEST_F(BeginPaintSteps, TheNonClientAreaIsPaintedFirstAndOnlyWhenItsEdgesOweIt) {
    struct frame_case {
        const char* what;
        DWORD style;
        UINT flags;
        std::vector<UINT> messages;
        // clang-format off
    } cases[] = {
        {"edges invalidated", WS_BORDER, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME, {WM_NCPAINT, WM_ERASEBKGND}},
        {"client area only", WS_BORDER, RDW_INVALIDATE | RDW_ERASE, {WM_ERASEBKGND}},
        {"a window without edges has none to paint", 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME, {WM_ERASEBKGND}},
    };
    // clang-format on
    for (const frame_case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND top = make_top(30, 20);
        HWND child = make_child(top, "Spy", {5, 5, 25, 15}, WS_VISIBLE | c.style);
        pump();
        // RDW_FRAME is what makes the edges owe a paint, and only a window with WS_BORDER has
        // edges to owe.
        RedrawWindow(child, nullptr, nullptr, c.flags);
        // The log is cleared here, so only the messages BeginPaint itself sends are compared.
        spy::log().clear();
        PAINTSTRUCT ps;
        BeginPaint(child, &ps);
        EndPaint(child, &ps);
        // The comparison is ordered: WM_NCPAINT must come before WM_ERASEBKGND.
        EXPECT_EQ(spy::messages(child, {WM_NCPAINT, WM_ERASEBKGND}), c.messages);
        DestroyWindow(top);
    }
}

TEST_F(BeginPaintSteps, AWindowThatGoesWhilePaintingItsEdgesGetsNoContext) {
    HWND top = make_top(30, 20);
    HWND child = make_child(top, "Spy", {5, 5, 25, 15}, WS_VISIBLE | WS_BORDER);
    pump();
    spy::behaviour() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_NCPAINT) return std::nullopt;
        // The window is destroyed while BeginPaint is still sending its non-client paint.
        DestroyWindow(h);
        return 0;
    };
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    // Counted just before BeginPaint, so any context BeginPaint creates and does not free shows up
    // in the count afterwards.
    const std::size_t contexts = gdi::live_object_count();
    PAINTSTRUCT ps;
    EXPECT_EQ(BeginPaint(child, &ps), nullptr);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(gdi::live_object_count(), contexts);
    spy::behaviour() = nullptr;
    // Only the top remains to destroy, because its child is already gone.
    DestroyWindow(top);
}

} // namespace
