// Message sequences seen by a spy on the window procedures: creation, destruction, subclassing,
// re-entrant sends, timers on the virtual clock, focus and capture.
#include "tests/support/headless.h"

namespace {

using test::spy;
using messages = std::vector<UINT>;

class Messages : public test::headless {};

// The spy's behaviour sees every message before default processing; returning nullopt lets the
// default run, so recording here changes nothing about creation.
TEST_F(Messages, CreationSendsNcCreateCreateSizeMoveThenShows) {
    CREATESTRUCT seen{};
    std::string title;
    spy::behaviour() = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_CREATE) {
            // Copies the struct and the name out rather than keeping the lparam pointer, because
            // they are checked only after make_top has returned.
            seen = *reinterpret_cast<const CREATESTRUCT*>(l);
            title = seen.lpszName;
        }
        return std::nullopt;
    };
    HWND top = make_top(200, 100);
    // spy::messages keeps only the listed messages for that window, in arrival order, so this
    // fixes both which ones arrive and their sequence.
    EXPECT_EQ(spy::messages(top, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}),
              (messages{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    // The CREATESTRUCT carries what the caller passed.
    EXPECT_EQ(seen.cx, 200);
    EXPECT_EQ(seen.cy, 100);
    EXPECT_EQ(title, "top");
    DestroyWindow(top);
}

TEST_F(Messages, TheDisplayGetsTheTitleAsUtf8) {
    // Window text is Windows-1252; the desktop shows titles in UTF-8.
    HWND top = CreateWindowEx(0, "Spy", "Caf\xE9 \x80 5", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    // newest_window is the display's id for the most recently created window, here the one just
    // made, since no other window exists in this test.
    const auto* shown = screen->window(screen->newest_window());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->traits.title, "Caf\xC3\xA9 \xE2\x82\xAC 5");
    // The display's title follows SetWindowText at once, with no pump in between.
    SetWindowText(top, "\x93Hi\x94");
    EXPECT_EQ(shown->traits.title, "\xE2\x80\x9CHi\xE2\x80\x9D");
    DestroyWindow(top);
}

TEST_F(Messages, AFailingCreateLeavesNothingBehind) {
    spy::behaviour() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Returning -1 from WM_CREATE makes CreateWindowEx fail and return null.
        if (m == WM_CREATE) return -1;
        return std::nullopt;
    };
    EXPECT_EQ(make_top(10, 10), nullptr);
    spy::behaviour() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // A FALSE from WM_NCCREATE fails creation one step earlier, before WM_CREATE is ever sent.
        if (m == WM_NCCREATE) return FALSE;
        return std::nullopt;
    };
    EXPECT_EQ(make_top(10, 10), nullptr);
    // TearDown checks that no window is left.
}

// The hook a framework binds its objects with sees each new window before its first message. It
// is the calling thread's own: a hook for every thread needs the module that holds it.
TEST_F(Messages, ACreationHookOfTheThreadSeesEachWindowBeforeItsFirstMessage) {
    // Static because a HOOKPROC is a plain function pointer, so the lambda can't capture; it is
    // cleared since a static survives from one run of the test to the next.
    static std::vector<UINT> order;
    order.clear();
    const HOOKPROC proc = [](int code, WPARAM, LPARAM) -> LRESULT {
        // 0 marks the hook's call in the same list as the spy's message numbers.
        if (code == HCBT_CREATEWND) order.push_back(0);
        return 0;
    };
    // A hook for every thread (id 0) with no module is refused, and so is a hook for another
    // thread's id; only the calling thread's own id succeeds below.
    EXPECT_EQ(SetWindowsHookEx(WH_CBT, proc, nullptr, 0), nullptr);
    EXPECT_EQ(SetWindowsHookEx(WH_CBT, proc, nullptr, GetCurrentThreadId() + 1), nullptr);
    HHOOK hook = SetWindowsHookEx(WH_CBT, proc, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    spy::behaviour() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        order.push_back(m);
        return std::nullopt;
    };
    HWND top = make_top(20, 10);
    ASSERT_FALSE(order.empty());
    // The hook's marker comes first, ahead of WM_NCCREATE, so the hook ran before the window got
    // any message.
    EXPECT_EQ(order.front(), 0u);
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    // Stops recording before destruction, whose messages this test does not check.
    spy::behaviour() = nullptr;
    DestroyWindow(top);
}

TEST_F(Messages, DestructionReachesParentThenChildrenAndFreesChildrenFirst) {
    HWND top = make_top(200, 100);
    HWND a = make_child(top, "Spy", {0, 0, 10, 10});
    HWND b = make_child(top, "Spy", {10, 0, 20, 10});
    HWND a1 = make_child(a, "Spy", {0, 0, 5, 5});
    // Clears creation traffic so the log holds only what DestroyWindow sends.
    spy::log().clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> seen;
    for (const auto& l : spy::log())
        if (l.message == WM_DESTROY || l.message == WM_NCDESTROY) seen.emplace_back(l.hwnd, l.message);
    const std::vector<std::pair<HWND, UINT>> expected{
        {top, WM_DESTROY},  {a, WM_DESTROY},   {a1, WM_DESTROY},  {b, WM_DESTROY},
        {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {b, WM_NCDESTROY}, {top, WM_NCDESTROY},
    };
    // WM_DESTROY goes parent first, then down each branch (top, a, a1, b); WM_NCDESTROY comes back
    // up, each child before its parent (a1, a, b, top).
    EXPECT_EQ(seen, expected);
    for (HWND h : {top, a, b, a1}) EXPECT_FALSE(IsWindow(h));
    // Stale handles are refused, never followed.
    EXPECT_FALSE(DestroyWindow(a));
    // A send to a destroyed window returns 0 without calling any procedure.
    EXPECT_EQ(SendMessage(b, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(PostMessage(a1, WM_USER, 0, 0));
    EXPECT_FALSE(SetWindowText(top, "x"));
    EXPECT_EQ(GetParent(a1), nullptr);
    // A handle of another kind, here a stock brush, is not a window either.
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(GetStockObject(WHITE_BRUSH)))); // foreign
}

TEST_F(Messages, ANewChildGoesBelowItsSiblings) {
    HWND top = make_top(100, 100);
    HWND first = make_child(top, "Spy", {0, 0, 10, 10});
    HWND second = make_child(top, "Spy", {0, 0, 10, 10});
    HWND third = make_child(top, "Spy", {0, 0, 10, 10});
    // GW_CHILD gives the topmost child, so the first one created is on top and each later child
    // lands beneath it.
    EXPECT_EQ(GetWindow(top, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), third);
    EXPECT_EQ(GetWindow(third, GW_HWNDNEXT), nullptr);
    DestroyWindow(top);
}

// Global because subclass_proc is a plain WNDPROC and must reach the previous procedure; the test
// sets it before any message reaches subclass_proc.
WNDPROC original_proc = nullptr;
LRESULT subclass_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // For wparam 21 the spy returns 42, so the subclassed window answers 1042.
    if (message == WM_USER) return 1000 + CallWindowProc(original_proc, hwnd, message, wparam, lparam);
    return CallWindowProc(original_proc, hwnd, message, wparam, lparam);
}

TEST_F(Messages, SubclassingChainsThroughCallWindowProc) {
    HWND top = make_top(10, 10);
    spy::behaviour() = [](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) return static_cast<LRESULT>(w * 2);
        return std::nullopt;
    };
    original_proc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc)));
    // SetWindowLongPtr hands back the procedure it replaced, the spy class's own.
    EXPECT_EQ(original_proc, &spy::proc);
    EXPECT_EQ(GetWindowLongPtr(top, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(subclass_proc));
    EXPECT_EQ(SendMessage(top, WM_USER, 21, 0), 1042); // through the new procedure, then the old one
    // Putting the old procedure back ends the subclass; the next send skips the +1000.
    SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_proc));
    EXPECT_EQ(SendMessage(top, WM_USER, 21, 0), 42);
    DestroyWindow(top);
}

TEST_F(Messages, SendMessageIsSynchronousAndReentrant) {
    HWND top = make_top(10, 10);
    std::vector<std::string> trace;
    spy::behaviour() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_USER) return std::nullopt;
        trace.push_back("enter " + std::to_string(w));
        LRESULT inner = 0;
        // Each level sends to the same window with w + 1 until 3; the sum comes back up: level 3
        // returns 3, level 2 gives 2+3, level 1 gives 1+5, level 0 gives 0+6.
        if (w < 3) inner = SendMessage(h, WM_USER, w + 1, 0);
        trace.push_back("leave " + std::to_string(w));
        return static_cast<LRESULT>(w) + inner;
    };
    EXPECT_EQ(SendMessage(top, WM_USER, 0, 0), 0 + 1 + 2 + 3);
    EXPECT_EQ(trace, (std::vector<std::string>{"enter 0", "enter 1", "enter 2", "enter 3", "leave 3", "leave 2",
                                               "leave 1", "leave 0"}));
    // Posting queues instead: nothing happens until the queue is pumped.
    trace.clear();
    // With w = 3 the handler does not send again, so the trace gets exactly one enter and one
    // leave.
    PostMessage(top, WM_USER, 3, 0);
    EXPECT_TRUE(trace.empty());
    pump();
    EXPECT_EQ(trace, (std::vector<std::string>{"enter 3", "leave 3"}));
    DestroyWindow(top);
}

TEST_F(Messages, TimersTickOnTheVirtualClockUntilKilledOrTheWindowGoes) {
    HWND top = make_top(10, 10);
    // Drains creation and paint messages first, so each of the three GetMessage calls below
    // returns a WM_TIMER.
    pump();
    const DWORD start = GetTickCount();
    std::vector<DWORD> ticks;
    spy::behaviour() = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER && w == 7) ticks.push_back(GetTickCount() - start);
        return std::nullopt;
    };
    ASSERT_NE(SetTimer(top, 7, 500, nullptr), 0u);
    MSG m;
    // GetMessage waits on the headless display, which moves its clock to the next timer.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        DispatchMessage(&m);
    }
    // Each wait moves the clock by one period of 500 ms from start.
    EXPECT_EQ(ticks, (std::vector<DWORD>{500, 1000, 1500}));
    // Nothing is due in between: the clock has to move first.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    screen->advance(std::chrono::milliseconds(499));
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    screen->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    // Setting the same timer again restarts its period.
    screen->advance(std::chrono::milliseconds(300));
    // At 2300 the timer is set again, so its next tick is due at 2800; 300 ms later, at 2600,
    // nothing is due, though the old period would have fired at 2500.
    SetTimer(top, 7, 500, nullptr);
    screen->advance(std::chrono::milliseconds(300));
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_TRUE(KillTimer(top, 7));
    // A second kill fails since the timer no longer exists.
    EXPECT_FALSE(KillTimer(top, 7));
    // 5000 ms would span ten periods, yet nothing arrives after the kill.
    screen->advance(std::chrono::milliseconds(5000));
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    // A timer dies with its window.
    SetTimer(top, 8, 100, nullptr);
    DestroyWindow(top);
    screen->advance(std::chrono::milliseconds(1000));
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    // With nothing to wait for, the headless display says so instead of hanging.
    EXPECT_THROW(GetMessage(&m, nullptr, 0, 0), std::logic_error);
}

TEST_F(Messages, FocusMovesWithKillThenSet) {
    HWND top = make_top(100, 100);
    HWND a = make_child(top, "Spy", {0, 0, 10, 10});
    HWND b = make_child(top, "Spy", {10, 0, 20, 10});
    SetFocus(a);
    spy::log().clear();
    // SetFocus returns the window that had the focus before.
    EXPECT_EQ(SetFocus(b), a);
    // Exactly two messages: the old window is told first, and each message's wparam names the
    // other window.
    ASSERT_EQ(spy::log().size(), 2u);
    EXPECT_EQ(spy::log()[0].hwnd, a);
    EXPECT_EQ(spy::log()[0].message, WM_KILLFOCUS);
    EXPECT_EQ(spy::log()[0].wparam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(spy::log()[1].hwnd, b);
    EXPECT_EQ(spy::log()[1].message, WM_SETFOCUS);
    EXPECT_EQ(spy::log()[1].wparam, reinterpret_cast<WPARAM>(a));
    EXPECT_EQ(GetFocus(), b);
    // Destroying the focus window takes the focus away.
    DestroyWindow(b);
    // The focus is not passed to the parent; it is simply gone.
    EXPECT_EQ(GetFocus(), nullptr);
    DestroyWindow(top);
}

TEST_F(Messages, KeysGoToTheFocusWindowAndTranslateIntoCharacters) {
    HWND top = make_top(100, 100);
    HWND a = make_child(top, "Spy", {0, 0, 10, 10});
    SetFocus(a);
    pump();
    spy::log().clear();
    // The key is pressed on the top-level window's display id, yet the messages go to child a,
    // which holds the focus.
    screen->press_key(id_of(top), 'N', 'n');
    screen->press_key(id_of(top), 'N', 'n', display::modifier::alt);
    pump();
    EXPECT_EQ(spy::messages(a, {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR}),
              (messages{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP}));
    for (const auto& l : spy::log())
        if (l.message == WM_CHAR || l.message == WM_SYSCHAR) {
            EXPECT_EQ(l.wparam, static_cast<WPARAM>('n'));
        }
    DestroyWindow(top);
}

TEST_F(Messages, CaptureTakesTheMouseWhereverItIs) {
    HWND top = make_top(100, 100);
    HWND a = make_child(top, "Spy", {0, 0, 10, 10});
    HWND b = make_child(top, "Spy", {50, 50, 60, 60});
    pump();
    SetCapture(a);
    spy::log().clear();
    // Without capture this point, inside b's rectangle, would go to b.
    screen->move_mouse(id_of(top), 55, 55); // over b
    pump();
    EXPECT_EQ(spy::messages(a, {WM_MOUSEMOVE}), (messages{WM_MOUSEMOVE}));
    // With the mouse captured, b gets nothing at all, not even WM_SETCURSOR.
    EXPECT_TRUE(spy::messages(b, {WM_MOUSEMOVE, WM_SETCURSOR}).empty());
    for (const auto& l : spy::log())
        if (l.message == WM_MOUSEMOVE) {
            // a sits at 0,0 in top, so its client coordinates equal top's; the point lies outside
            // a's 10 by 10 area, yet a still gets it.
            EXPECT_EQ(GET_X_LPARAM(l.lparam), 55); // in a's client coordinates
            EXPECT_EQ(GET_Y_LPARAM(l.lparam), 55);
        }
    spy::log().clear();
    SetCapture(b);
    // The previous holder learns of the change at once, with no pump.
    EXPECT_EQ(spy::messages(a, {WM_CAPTURECHANGED}), (messages{WM_CAPTURECHANGED}));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    screen->move_mouse(id_of(top), 5, 5);
    pump();
    // Without capture, the window under the mouse is offered WM_SETCURSOR before WM_MOUSEMOVE.
    EXPECT_EQ(spy::messages(a, {WM_SETCURSOR, WM_MOUSEMOVE}), (messages{WM_SETCURSOR, WM_MOUSEMOVE}));
    DestroyWindow(top);
}

TEST_F(Messages, CloseRequestAndAltF4BecomeScClose) {
    // Way 0 is the desktop asking to close the window, way 1 is Alt+F4; both must end the same
    // way.
    for (int way = 0; way < 2; ++way) {
        HWND top = make_top(100, 100);
        pump();
        spy::log().clear();
        if (way == 0) screen->request_close(id_of(top));
        else screen->press_key(id_of(top), VK_F4, 0, display::modifier::alt);
        pump();
        // The window is destroyed by default processing during the pump, so this iteration calls
        // no DestroyWindow.
        EXPECT_FALSE(IsWindow(top)) << way; // default processing: SC_CLOSE, WM_CLOSE, destroyed
        EXPECT_EQ(spy::messages(top, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
                  (messages{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}))
            << way;
    }
}

} // namespace
