// Styled labels that are hyperlinks and tab stops, in a plain frame window (no dialog) whose
// messages go through the dialogs' keyboard interface, as the label gallery's do: Tab reaches the
// links, Return and Space follow the focused one, and the focus shows as a dotted rectangle. On
// both platforms, so that ours does what the real one does.
#include "controls/label/styled_label.h"
#include "tests/portable/desktop.h"

#include <memory>
#include <vector>

namespace {

constexpr COLORREF cream = RGB(255, 244, 214);

// A frame that counts the clicks its labels tell it of, and the commands it is sent.
class link_frame : public CWnd {
public:
    std::vector<UINT_PTR> notified;
    std::vector<WORD> commands;

protected:
    LRESULT OnLabelNotify(WPARAM, LPARAM lParam) {
        const auto* nmhdr = reinterpret_cast<const NMHDR*>(lParam);
        if (nmhdr->code == LABEL_CLICKED) notified.push_back(nmhdr->idFrom);
        return 0;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(link_frame, CWnd)
ON_MESSAGE(WM_NOTIFY, OnLabelNotify)
END_MESSAGE_MAP()

class KeyboardLinks : public test::desktop {
protected:
    enum { first = 100, plain = 101, second = 102, untabbed = 103 };

    // The controls are made once the desktop is there: a label asks for the system colours.
    struct controls {
        link_frame frame;
        CStyledLabel first_link, plain_label, second_link, untabbed_link;
    };

    void SetUp() override {
        test::desktop::SetUp();
        made = std::make_unique<controls>();
        top = make_top(300, 200, WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE);
        ASSERT_TRUE(made->frame.SubclassWindow(top));
        // In creation order: a link, a label that is no link, a second link, and a link that is no
        // tab stop; each link notifies the frame.
        const struct {
            CStyledLabel& label;
            int id;
            DWORD style;
            CRect at;
            bool link;
        } labels[] = {
            {made->first_link, first, WS_TABSTOP, {10, 10, 150, 40}, true},
            {made->plain_label, plain, 0, {10, 50, 150, 80}, false},
            {made->second_link, second, WS_TABSTOP, {10, 90, 150, 120}, true},
            {made->untabbed_link, untabbed, 0, {10, 130, 150, 160}, true},
        };
        for (const auto& m : labels) {
            ASSERT_TRUE(m.label.Create("link", WS_VISIBLE | SS_LEFT | m.style, m.at, &made->frame, m.id));
            m.label.SetFill(cream, 0, FALSE);
            if (m.link) m.label.SetHyperlink(TRUE, TRUE);
        }
        pump();
        SetFocus(top);
    }
    void TearDown() override {
        DestroyWindow(top);
        made.reset();
        test::desktop::TearDown();
    }

    // A key as the message loop gets it, to the window with the focus (the frame without one),
    // through the frame's first look; what it did not take is delivered as a loop would.
    void key(UINT message, WPARAM vk, bool repeat = false) {
        MSG msg{};
        msg.hwnd = GetFocus() != nullptr ? GetFocus() : top;
        msg.message = message;
        msg.wParam = vk;
        msg.lParam = 1 | (repeat ? KF_REPEAT << 16 : 0);
        if (!made->frame.PreTranslateInput(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        pump();
    }
    void press(WPARAM vk, bool repeat = false) {
        key(WM_KEYDOWN, vk, repeat);
        key(WM_KEYUP, vk);
    }
    std::vector<COLORREF> label_pixels(const CStyledLabel& label) const {
        CRect r;
        label.GetWindowRect(&r);
        made->frame.ScreenToClient(&r);
        std::vector<COLORREF> v;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) v.push_back(shown(top, x, y));
        return v;
    }

    std::unique_ptr<controls> made;
    HWND top = nullptr;
};

TEST_F(KeyboardLinks, TabWalksTheLinksThatAreTabStopsAndComesRoundAgain) {
    ASSERT_EQ(GetFocus(), top);
    const HWND expected[] = {made->first_link, made->second_link, made->first_link};
    for (HWND h : expected) {
        press(VK_TAB);
        EXPECT_EQ(GetFocus(), h);
    }
    // Tab is the dialog's: neither link was followed.
    EXPECT_TRUE(made->frame.notified.empty());
}

TEST_F(KeyboardLinks, TabFromAControlThatIsNoTabStopGoesOnFromWhereItIs) {
    // The walk starts at the control, in the order the children were made, not at the first stop.
    const struct {
        const char* name;
        HWND from;
        BOOL previous;
        HWND expected;
    } cases[] = {
        {"after the plain label", made->plain_label, FALSE, made->second_link},
        {"before the plain label", made->plain_label, TRUE, made->first_link},
        {"after the last child, round to the first", made->untabbed_link, FALSE, made->first_link},
        {"before the last child", made->untabbed_link, TRUE, made->second_link},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetNextDlgTabItem(top, c.from, c.previous), c.expected);
    }
    SetFocus(made->plain_label);
    press(VK_TAB);
    EXPECT_EQ(GetFocus(), made->second_link.GetSafeHwnd());
}

TEST_F(KeyboardLinks, ReturnAndSpaceFollowTheFocusedLinkOncePerPress) {
    press(VK_TAB);
    press(VK_TAB);
    ASSERT_EQ(GetFocus(), made->second_link.GetSafeHwnd());
    press(VK_RETURN);
    press(VK_SPACE);
    // A key held down repeats: the link is not followed again for each repeat.
    key(WM_KEYDOWN, VK_SPACE);
    key(WM_KEYDOWN, VK_SPACE, true);
    key(WM_KEYUP, VK_SPACE);
    EXPECT_EQ(made->frame.notified, (std::vector<UINT_PTR>{second, second, second}));
    // The link kept Return to itself: the frame was given no IDOK.
    EXPECT_TRUE(made->frame.commands.empty());
    EXPECT_EQ(GetFocus(), made->second_link.GetSafeHwnd());
}

TEST_F(KeyboardLinks, WithoutAFocusedLinkReturnAndEscapeAreTheFramesCommands) {
    // A link the keyboard does not reach but that was given the focus anyway still follows Return;
    // a label that is no link passes it on to the frame as a dialog's control would.
    const struct {
        const char* name;
        HWND focus;
        WPARAM vk;
        std::vector<UINT_PTR> notified;
        std::vector<WORD> commands;
    } cases[] = {
        {"Return, the frame focused", top, VK_RETURN, {}, {IDOK}},
        {"Escape, the frame focused", top, VK_ESCAPE, {}, {IDCANCEL}},
        {"Space, the frame focused", top, VK_SPACE, {}, {}},
        {"Return on a label that is no link", made->plain_label, VK_RETURN, {}, {IDOK}},
        {"Space on a label that is no link", made->plain_label, VK_SPACE, {}, {}},
        {"Escape on a link", made->first_link, VK_ESCAPE, {}, {IDCANCEL}},
        {"Return on a link that is no tab stop", made->untabbed_link, VK_RETURN, {untabbed}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        made->frame.notified.clear();
        made->frame.commands.clear();
        SetFocus(c.focus);
        press(c.vk);
        EXPECT_EQ(made->frame.notified, c.notified);
        EXPECT_EQ(made->frame.commands, c.commands);
    }
}

TEST_F(KeyboardLinks, ALabelsMnemonicInAFrameLeavesTheFocusWhereItIs) {
    // In a dialog it would move the focus to the control after the label; a frame does not move
    // its focus that way, and the character is spent all the same.
    made->plain_label.SetWindowText("&more");
    SetFocus(made->second_link);
    key(WM_CHAR, 'm');
    EXPECT_EQ(GetFocus(), made->second_link.GetSafeHwnd());
    EXPECT_TRUE(made->frame.notified.empty());
    EXPECT_TRUE(made->frame.commands.empty());
}

TEST_F(KeyboardLinks, TheFocusShowsAsADottedRectangleOnTheLinkAndGoesWithIt) {
    const std::vector<COLORREF> unfocused = label_pixels(made->first_link), other = label_pixels(made->second_link);
    press(VK_TAB);
    ASSERT_EQ(GetFocus(), made->first_link.GetSafeHwnd());
    const std::vector<COLORREF> focused = label_pixels(made->first_link);
    CRect r;
    made->first_link.GetClientRect(&r);
    // Only the outline changed, every other pixel of it from the cream fill; nothing inside it.
    int changed_on_edge = 0, changed_inside = 0;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) {
            const std::size_t i = static_cast<std::size_t>(y * r.Width() + x);
            const bool edge = x == 0 || y == 0 || x == r.Width() - 1 || y == r.Height() - 1;
            if (focused[i] == unfocused[i]) continue;
            (edge ? changed_on_edge : changed_inside)++;
        }
    EXPECT_EQ(changed_inside, 0);
    const int outline = 2 * (r.Width() + r.Height()) - 4;
    EXPECT_GE(changed_on_edge, outline / 2 - 2);
    EXPECT_LE(changed_on_edge, outline / 2 + 2);
    EXPECT_EQ(label_pixels(made->second_link), other);

    // The focus moves on: the first link is as it was, the second shows it.
    press(VK_TAB);
    EXPECT_EQ(label_pixels(made->first_link), unfocused);
    EXPECT_NE(label_pixels(made->second_link), other);
    SetFocus(top);
    pump();
    EXPECT_EQ(label_pixels(made->second_link), other);
}

} // namespace
