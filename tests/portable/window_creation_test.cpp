// Windows made in code by the framework, on either platform: CWnd::CreateEx binds its object
// before the window's first message and goes through PreCreateWindow, a failed creation leaves
// nothing behind, and what a system control made so gets from the platform.
#include "platform/afx/afxwin.h"
#include "tests/portable/desktop.h"

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A window object that notes which messages reach its message map and what PreCreateWindow saw,
// and can change or refuse the creation.
class recorder : public CWnd {
public:
    std::function<BOOL(CREATESTRUCT&)> pre_create = [](CREATESTRUCT&) { return TRUE; };
    LRESULT create_result = 0;

    std::vector<UINT> mapped;     // messages that reached the map, in order
    std::vector<HWND> bound_when; // m_hWnd as each arrived
    int pre_creates = 0, post_nc_destroys = 0;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        ++pre_creates;
        return pre_create(cs);
    }
    void PostNcDestroy() override { ++post_nc_destroys; }
    afx_msg LRESULT OnNcCreate(WPARAM, LPARAM) { return note(WM_NCCREATE, Default()); }
    afx_msg LRESULT OnCreate(WPARAM, LPARAM) { return note(WM_CREATE, create_result); }
    DECLARE_MESSAGE_MAP()

private:
    LRESULT note(UINT message, LRESULT result) {
        mapped.push_back(message);
        bound_when.push_back(m_hWnd);
        return result;
    }
};

BEGIN_MESSAGE_MAP(recorder, CWnd)
ON_MESSAGE(WM_NCCREATE, OnNcCreate)
ON_MESSAGE(WM_CREATE, OnCreate)
END_MESSAGE_MAP()

class CreatedInCode : public test::desktop {
protected:
    void SetUp() override {
        desktop::SetUp();
        top = make_top(300, 200);
        parent.SubclassWindow(top);
    }
    void TearDown() override {
        if (IsWindow(top)) DestroyWindow(top);
        desktop::TearDown();
    }
    std::vector<HWND> children() const {
        std::vector<HWND> v;
        for (HWND c = GetWindow(top, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) v.push_back(c);
        return v;
    }

    HWND top = nullptr;
    CWnd parent;
};

TEST_F(CreatedInCode, TheObjectIsBoundBeforeTheFirstMessageAndPreCreateWindowHasTheLastWord) {
    recorder wnd;
    wnd.pre_create = [](CREATESTRUCT& cs) {
        cs.style |= SS_NOTIFY;
        cs.dwExStyle |= WS_EX_STATICEDGE;
        cs.lpszName = "changed";
        return TRUE;
    };
    ASSERT_TRUE(wnd.Create("Spy", "asked", WS_VISIBLE, CRect(10, 20, 110, 60), &parent, 1234));
    HWND hwnd = wnd.GetSafeHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &wnd);
    EXPECT_EQ(wnd.pre_creates, 1);
    // Both creation messages came through the map with the object already bound, and went on to
    // the class's own procedure.
    EXPECT_EQ(wnd.mapped, (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(wnd.bound_when, (std::vector<HWND>{hwnd, hwnd}));
    const std::vector<UINT> logged = test::spy::messages(hwnd, {WM_NCCREATE, WM_CREATE});
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), WM_NCCREATE) << "the class's procedure got it through Default";

    // A child of the parent, with the id, and the style, extended style and text as
    // PreCreateWindow left them.
    EXPECT_EQ(GetParent(hwnd), top);
    EXPECT_EQ(GetDlgCtrlID(hwnd), 1234);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)), WS_CHILD | WS_VISIBLE | SS_NOTIFY);
    EXPECT_NE(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, "changed");
    RECT r{};
    GetWindowRect(hwnd, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(top, &corner);
    EXPECT_EQ(corner.x, 10);
    EXPECT_EQ(corner.y, 20);
    EXPECT_EQ(r.right - r.left, 100);

    // One window per object.
    EXPECT_FALSE(wnd.Create("Spy", "again", WS_VISIBLE, CRect(0, 0, 5, 5), &parent, 1));
    EXPECT_EQ(wnd.GetSafeHwnd(), hwnd);
    EXPECT_EQ(children().size(), 1u);

    wnd.DestroyWindow();
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_EQ(wnd.post_nc_destroys, 1);
}

TEST_F(CreatedInCode, ACreationThatFailsLeavesNoWindowAndNoObjectWaitingForOne) {
    const struct {
        const char* name;
        const char* cls;
        BOOL pre_create;
        LRESULT create_result;
        std::vector<UINT> mapped;
    } cases[] = {
        {"PreCreateWindow declines", "Spy", FALSE, 0, {}},
        {"no such class", "NoSuchClass", TRUE, 0, {}},
        {"WM_CREATE answers -1", "Spy", TRUE, -1, {WM_NCCREATE, WM_CREATE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder wnd;
        wnd.pre_create = [&](CREATESTRUCT&) { return c.pre_create; };
        wnd.create_result = c.create_result;
        EXPECT_FALSE(wnd.Create(c.cls, "", WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 7));
        EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
        EXPECT_EQ(wnd.mapped, c.mapped);
        EXPECT_EQ(wnd.post_nc_destroys, 1) << "told once that it has no window";
        EXPECT_TRUE(children().empty());
        // The next window of the thread is nobody's.
        HWND next = make_child(top, "Spy", {0, 0, 10, 10});
        EXPECT_EQ(CWnd::FromHandlePermanent(next), nullptr);
        DestroyWindow(next);
    }
}

// What the platform gives a system control made in code: its parent, its id, its style, its text
// and the font it is told to use.
TEST_F(CreatedInCode, SystemControlsGetTheirParentIdStyleTextAndFont) {
    LOGFONT lf{};
    lf.lfHeight = -13;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "MS Sans Serif");
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    const struct {
        const char* cls;
        DWORD style;
        UINT id;
    } cases[] = {
        {"Static", SS_CENTER | SS_NOTIFY, 1005},
        {"Button", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        CWnd control;
        ASSERT_TRUE(control.Create(c.cls, "&Next >", WS_VISIBLE | c.style, CRect(5, 5, 105, 30), &parent, c.id));
        HWND hwnd = control.GetSafeHwnd();
        char name[16]{};
        GetClassName(hwnd, name, sizeof name);
        EXPECT_STRCASEEQ(name, c.cls);
        EXPECT_EQ(GetParent(hwnd), top);
        EXPECT_EQ(GetDlgCtrlID(hwnd), static_cast<int>(c.id));
        EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)), WS_CHILD | WS_VISIBLE | c.style);
        EXPECT_EQ(control.GetWindowTextLength(), 7);
        EXPECT_EQ(control.GetFont(), nullptr) << "the system font until told otherwise";
        control.SetFont(&font, FALSE);
        EXPECT_EQ(control.GetFont()->GetSafeHandle(), font.GetSafeHandle());
        control.DestroyWindow();
    }
    CStatic plain;
    ASSERT_TRUE(plain.Create("text", SS_LEFT, CRect(0, 0, 10, 10), &parent));
    EXPECT_EQ(GetDlgCtrlID(plain.GetSafeHwnd()), 0xffff) << "the static's id when none is given";
    plain.DestroyWindow();
}

// A program that wants a client area of a given size asks AdjustWindowRectEx for the window
// rectangle around it; the window made that size has that client area, whoever draws the frame.
TEST_F(CreatedInCode, AWindowSizedByAdjustWindowRectExHasTheClientAreaAskedFor) {
    const struct {
        const char* what;
        DWORD style, ex_style;
        bool child;
    } cases[] = {
        {"a captioned top-level window", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, false},
        {"a bordered pop-up", WS_POPUP | WS_BORDER, 0, false},
        {"a pop-up with a client edge", WS_POPUP, WS_EX_CLIENTEDGE, false},
        {"a child with a border and a client edge", WS_CHILD | WS_BORDER, WS_EX_CLIENTEDGE, true},
        {"a child with a static edge", WS_CHILD, WS_EX_STATICEDGE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RECT r{0, 0, 300, 120};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, c.ex_style));
        HWND w = CreateWindowEx(c.ex_style, "Spy", "", c.style, 10, 10, r.right - r.left, r.bottom - r.top,
                                c.child ? top : nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        RECT client{};
        GetClientRect(w, &client);
        EXPECT_EQ(client.right - client.left, 300);
        EXPECT_EQ(client.bottom - client.top, 120);
        DestroyWindow(w);
    }
}

} // namespace
