// The paint cycle in pixels on the headless display: erase before paint, synchronous redraws,
// invalidation passed on to overlapped children, the paint order that lets a transparent window
// show what lies beneath it, and non-client edges redrawn when the frame changes.
#include "platform/user/paint_check.h"
#include "tests/support/headless.h"

#include <map>

namespace {

using test::spy;

constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 255);
constexpr COLORREF white = RGB(255, 255, 255);

// Deletes the brush after each fill so repeated paints create no lasting drawing objects.
void fill(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// What spy windows paint, by window: an erase colour (none: leave the background alone) and a
// rectangle painted in WM_PAINT.
struct look {
    // With no erase colour, WM_ERASEBKGND draws nothing but still reports the background as
    // erased, so whatever lies beneath stays visible.
    std::optional<COLORREF> erase;
    // The rectangle is in the window's client coordinates.
    std::optional<std::pair<RECT, COLORREF>> paint;
};

class Paint : public test::headless {
protected:
    void SetUp() override {
        headless::SetUp();
        // Only windows listed in looks are handled; any other window, including every top-level
        // window here, gets default processing.
        spy::behaviour() = [this](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
            auto it = looks.find(h);
            if (it == looks.end()) return std::nullopt;
            if (m == WM_ERASEBKGND) {
                if (it->second.erase) {
                    RECT r;
                    GetClientRect(h, &r);
                    // The erase fills the whole client rectangle through the DC passed in wparam.
                    fill(reinterpret_cast<HDC>(w), r, *it->second.erase);
                }
                return 1;
            }
            if (m == WM_PAINT) {
                PAINTSTRUCT ps;
                // BeginPaint is what sends WM_ERASEBKGND, which is why the log shows each WM_PAINT
                // before its erase.
                HDC dc = BeginPaint(h, &ps);
                if (it->second.paint) fill(dc, it->second.paint->first, it->second.paint->second);
                EndPaint(h, &ps);
                return 0;
            }
            return std::nullopt;
        };
    }
    // The colour in the window's backing surface right now, presented or not.
    static COLORREF painted(HWND top, int x, int y) {
        HDC dc = GetDC(top);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(top, dc);
        return c;
    }
    std::map<HWND, look> looks;
};

TEST_F(Paint, ParentThenChildEachErasedThenPainted) {
    HWND top = make_top(40, 20);
    HWND child = make_child(top, "Spy", {10, 5, 30, 15});
    // The child sits at 10,5 in top, so its blue rectangle covers top's 10..19 by 5..14 and the
    // rest of the child, up to 29,14, stays red.
    looks[child] = {red, std::pair{RECT{0, 0, 10, 10}, blue}};
    const int presents_before = screen->total_presents();
    pump();
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& l : spy::log())
        if (l.message == WM_PAINT || l.message == WM_ERASEBKGND) order.emplace_back(l.hwnd, l.message);
    const std::vector<std::pair<HWND, UINT>> expected{
        {top, WM_PAINT}, {top, WM_ERASEBKGND}, {child, WM_PAINT}, {child, WM_ERASEBKGND}};
    EXPECT_EQ(order, expected);
    // The top window has no look, so default erasing fills it with COLOR_3DFACE.
    EXPECT_EQ(shown(top, 0, 0), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(shown(top, 10, 5), blue);
    EXPECT_EQ(shown(top, 29, 14), red);
    EXPECT_EQ(shown(top, 30, 15), GetSysColor(COLOR_3DFACE));
    // One finished pass, one present.
    EXPECT_EQ(screen->total_presents(), presents_before + 1);
    DestroyWindow(top);
}

TEST_F(Paint, RedrawWindowWithUpdateNowPaintsBeforeItReturnsAndPresentsOnlyAfterThePass) {
    HWND top = make_top(40, 20);
    HWND child = make_child(top, "Spy", {10, 5, 30, 15});
    looks[child] = {red, std::nullopt};
    pump();
    looks[child].erase = blue;
    spy::log().clear();
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(spy::messages(child, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    // UPDATENOW painted the backing surface before RedrawWindow returned.
    EXPECT_EQ(painted(top, 15, 10), blue);
    EXPECT_EQ(shown(top, 15, 10), red); // not handed to the display yet
    pump();
    EXPECT_EQ(shown(top, 15, 10), blue);
    // Without UPDATENOW nothing is painted until the loop asks for it.
    looks[child].erase = red;
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    // Top's 15,10 is the child's 5,5, still blue in the backing surface because nothing has
    // painted yet.
    EXPECT_EQ(painted(top, 15, 10), blue);
    pump();
    EXPECT_EQ(shown(top, 15, 10), red);
    DestroyWindow(top);
}

TEST_F(Paint, ParentInvalidationReachesOverlappedChildrenOnlyWithoutClipChildren) {
    for (const DWORD clip : {DWORD{0}, WS_CLIPCHILDREN}) {
        HWND top = make_top(40, 20, WS_POPUP | WS_VISIBLE | clip);
        HWND inside = make_child(top, "Spy", {10, 5, 30, 15});
        HWND elsewhere = make_child(top, "Spy", {32, 0, 40, 4});
        looks[inside] = {red, std::nullopt};
        looks[elsewhere] = {blue, std::nullopt};
        pump();
        spy::log().clear();
        const RECT area{0, 0, 20, 10};
        // The area 0..20 by 0..10 overlaps inside (10..30 by 5..15) but not elsewhere (32..40 by
        // 0..4).
        InvalidateRect(top, &area, TRUE);
        pump();
        // Without WS_CLIPCHILDREN the parent's invalidation carries on to the overlapped child,
        // which paints once; with it the child is left out.
        EXPECT_EQ(spy::messages(inside, {WM_PAINT}).size(), clip ? 0u : 1u) << clip;
        EXPECT_TRUE(spy::messages(elsewhere, {WM_PAINT}).empty()) << clip;
        // Either way the child is intact afterwards: clipped out, or painted again over the parent.
        EXPECT_EQ(shown(top, 12, 7), red) << clip;
        EXPECT_EQ(shown(top, 5, 5), GetSysColor(COLOR_3DFACE)) << clip;
        DestroyWindow(top);
        looks.clear();
    }
}

// A picture child that paints in its erase step and a transparent label child that paints only
// its "text", in both z-orders: the text must show over the picture after every kind of repaint.
TEST_F(Paint, ATransparentLabelOverAPictureShowsBothAfterEveryRepaint) {
    // The label sits at 20,10 in the parent and paints its client 5..15 by 3..7, which gives
    // 25..35 by 13..17 here.
    const RECT text_on_top{25, 13, 35, 17}; // the label's text rectangle in the parent
    for (const bool label_on_top : {false, true}) {
        SCOPED_TRACE(label_on_top ? "label above the picture" : "label beneath the picture");
        HWND top = make_top(60, 30);
        HWND picture = nullptr, label = nullptr;
        auto make_picture = [&] { picture = make_child(top, "Spy", {0, 0, 60, 30}); };
        auto make_label = [&] { label = make_child(top, "Spy", {20, 10, 40, 20}, WS_VISIBLE, WS_EX_TRANSPARENT); };
        // The first child created ends up on top, so creating the label first puts it above the
        // picture.
        if (label_on_top) {
            make_label();
            make_picture();
        } else {
            make_picture();
            make_label();
        }
        // The picture covers the whole parent with blue in its erase step and has no WM_PAINT
        // rectangle.
        looks[picture] = {blue, std::nullopt};
        looks[label] = {std::nullopt, std::pair{RECT{5, 3, 15, 7}, white}};

        auto check = [&](const char* repaint) {
            pump();
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 60; ++x) {
                    const bool text = x >= text_on_top.left && x < text_on_top.right && y >= text_on_top.top &&
                                      y < text_on_top.bottom;
                    // Every pixel must be white inside the text rectangle and blue elsewhere; the
                    // ASSERT stops the lambda at the first wrong one.
                    ASSERT_EQ(shown(top, x, y), text ? white : blue) << repaint << " at " << x << "," << y;
                }
        };
        check("first show");

        // The label's own redraw, as a label repaints itself and the parent beneath it.
        RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RECT r;
        // The label's window rectangle is in screen coordinates; both corners are turned into the
        // parent's client coordinates before the parent is invalidated there.
        GetWindowRect(label, &r);
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        for (POINT& p : corners) ScreenToClient(top, &p);
        r = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        InvalidateRect(top, &r, TRUE);
        // Paints the parent now rather than waiting for the pump inside check.
        UpdateWindow(top);
        check("label redraw");

        InvalidateRect(label, nullptr, TRUE);
        check("label invalidated");
        InvalidateRect(top, nullptr, TRUE);
        check("parent invalidated");
        const int index = COLOR_3DFACE;
        const COLORREF face = GetSysColor(index), changed = RGB(1, 2, 3);
        // SetSysColors takes arrays of indices and colours, hence index as a variable; the face
        // colour changes but must stay hidden under the picture.
        SetSysColors(1, &index, &changed);
        check("colour change");
        // Puts the original face colour back so later tests see the default.
        SetSysColors(1, &index, &face);
        DestroyWindow(top);
        looks.clear();
    }
}

TEST_F(Paint, FrameChangesRedrawAChildsStaticEdgeAndBorder) {
    HWND top = make_top(40, 30);
    HWND child = make_child(top, "Static", {10, 10, 30, 20}, WS_VISIBLE | SS_WHITERECT);
    pump();
    const COLORREF face = GetSysColor(COLOR_3DFACE), shadow = GetSysColor(COLOR_3DSHADOW);
    const COLORREF hilight = GetSysColor(COLOR_3DHILIGHT), frame = GetSysColor(COLOR_WINDOWFRAME);
    auto restyle = [&](DWORD style_bits, DWORD ex_bits) {
        // The child is 20 by 10 at 10,10 in top; styles are set first and only take effect on the
        // frame-changed SetWindowPos that follows.
        SetWindowLong(child, GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_VISIBLE | SS_WHITERECT | style_bits));
        SetWindowLong(child, GWL_EXSTYLE, static_cast<LONG>(ex_bits));
        SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_DRAWFRAME);
        pump();
    };
    RECT client;
    struct frame_case {
        const char* name;
        DWORD style;
        DWORD ex_style;
        int inset;
        COLORREF top_left, bottom_left, inner;
    } cases[] = {
        {"static edge", 0, WS_EX_STATICEDGE, 1, shadow, hilight, white},
        {"border", WS_BORDER, 0, 1, frame, frame, white},
        {"border and static edge", WS_BORDER, WS_EX_STATICEDGE, 2, frame, frame, shadow},
        {"client edge", 0, WS_EX_CLIENTEDGE, 2, shadow, hilight, GetSysColor(COLOR_3DDKSHADOW)},
        {"none again", 0, 0, 0, white, white, white},
    };
    for (const auto& c : cases) {
        restyle(c.style, c.ex_style);
        GetClientRect(child, &client);
        // Each edge takes inset pixels from every side, so border plus static edge leaves a client
        // of 16 by 6.
        EXPECT_EQ(client.right, 20 - 2 * c.inset) << c.name;
        EXPECT_EQ(client.bottom, 10 - 2 * c.inset) << c.name;
        EXPECT_EQ(shown(top, 10, 10), c.top_left) << c.name;
        // 10,19 is the child's bottom-left pixel, where a static edge draws the highlight.
        EXPECT_EQ(shown(top, 10, 19), c.bottom_left) << c.name;
        // 11,11 is one pixel in: the second edge's colour when there are two, otherwise the white
        // client.
        EXPECT_EQ(shown(top, 11, 11), c.inner) << c.name;
        EXPECT_EQ(shown(top, 20, 15), white) << c.name; // the client area, inside the edges
        // 9,9 lies outside the child, so the frame change must not draw there.
        EXPECT_EQ(shown(top, 9, 9), face) << c.name;
    }
    DestroyWindow(top);
}

TEST_F(Paint, AThousandRepaintsOfATreeLeakNoWindowsAndNoDrawingObjects) {
    // Counted before the tree exists; the same count must hold after the repaints and again after
    // the destroy.
    const std::size_t objects = gdi::live_object_count();
    HWND top = make_top(120, 60);
    make_child(top, "Static", {0, 0, 120, 40}, WS_VISIBLE | SS_LEFT, 0, 1, "Some text, wrapped");
    make_child(top, "Static", {0, 40, 120, 60}, WS_VISIBLE | SS_WHITERECT, WS_EX_STATICEDGE, 2);
    make_child(top, "Button", {40, 42, 80, 58}, WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 3, "&Next >");
    for (int i = 0; i < 1000; ++i) {
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        // A pump every 100 passes presents what was painted.
        if (i % 100 == 0) pump();
    }
    pump();
    EXPECT_EQ(gdi::live_object_count(), objects);
    DestroyWindow(top);
    EXPECT_EQ(gdi::live_object_count(), objects);
}

} // namespace

namespace {

TEST(PaintCheck, NamesWhatAPaintLeftChanged) {
    user::start();
    // Makes the platform write to stderr whenever a WM_PAINT leaves its DC's state changed.
    user::check_paints_restore_context(true);
    auto owned = std::make_unique<display::headless_display>();
    // install takes ownership of the display through the unique_ptr.
    display::install(std::move(owned));
    test::spy::register_class();
    test::spy::behaviour() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // Changes two DC attributes and leaves them changed, which the check must name along with
        // the window's class.
        SetTextColor(dc, RGB(1, 2, 3));
        SetBkMode(dc, TRANSPARENT);
        EndPaint(h, &ps);
        return 0;
    };
    HWND top = CreateWindowEx(0, "Spy", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
    testing::internal::CaptureStderr();
    UpdateWindow(top);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"Spy\" window"), std::string::npos) << said;
    EXPECT_NE(said.find("background mode, text colour"), std::string::npos) << said;
    // The platform's own controls put everything back.
    HWND button =
        CreateWindowEx(0, "Button", "&OK", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top, nullptr, nullptr, nullptr);
    HWND label =
        CreateWindowEx(0, "Static", "text", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top, nullptr, nullptr, nullptr);
    // From here the spy paints by default, so only the button and the static paint anything of
    // their own.
    test::spy::behaviour() = nullptr;
    testing::internal::CaptureStderr();
    UpdateWindow(top);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    (void)button;
    (void)label;
    DestroyWindow(top);
    // Undone in the reverse order of the set-up, the display removed last.
    user::check_paints_restore_context(false);
    user::end();
    display::install(nullptr);
}

} // namespace
