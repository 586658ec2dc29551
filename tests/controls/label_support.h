// What the label tests share, on both platforms: a label with its state in view, a fixture that
// binds labels to "Static" children of a test window as a dialog's data exchange does (over the
// headless fixture or the portable one), and a reference painter that draws with the platform's
// own calls what a label is expected to show.
#pragma once

#include "controls/label/styled_label.h"
#include "tests/support/memory_dc.h"
#include "tests/support/spy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace test {

class probe_label : public CStyledLabel {
public:
    using CStyledLabel::BlinkMode;
    using CStyledLabel::m_bBlinkPhase;
    using CStyledLabel::m_bGradient;
    using CStyledLabel::m_bNotifyParent;
    using CStyledLabel::m_bRelief;
    using CStyledLabel::m_bReliefDownRight;
    using CStyledLabel::m_bRotated;
    using CStyledLabel::m_bTimerStarted;
    using CStyledLabel::m_bTransparent;
    using CStyledLabel::m_crFill;
    using CStyledLabel::m_crGradientEnd;
    using CStyledLabel::m_crRelief;
    using CStyledLabel::m_crText;
    using CStyledLabel::m_font;
    using CStyledLabel::m_hFaceBrush;
    using CStyledLabel::m_hFillBrush;
    using CStyledLabel::m_hHoverCursor;
    using CStyledLabel::m_logFont;
    using CStyledLabel::m_nBlinkMode;
    using CStyledLabel::PaintGradient;
    using CStyledLabel::Redraw;

    // Paints of the label's window, counted as they arrive.
    int paints = 0;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_PAINT) ++paints;
        return CStyledLabel::WindowProc(message, wparam, lparam);
    }
};

inline COLORREF brush_colour(HBRUSH brush) {
    LOGBRUSH lb{};
    return GetObject(brush, sizeof lb, &lb) != 0 ? lb.lbColor : CLR_INVALID;
}

// A test window whose background is a colour no label uses, so that what a label leaves
// unpainted shows; like a dialog, it passes system colour changes on to its children. `fixture`
// gives the windows, the message pump and what a window shows.
template <class fixture> class label_window : public fixture {
protected:
    static constexpr COLORREF parent_colour = RGB(0, 128, 0);
    static constexpr int label_id = 1005;

    void SetUp() override {
        fixture::SetUp();
        LOGFONT lf{};
        lf.lfHeight = -11; // 8 points
        lf.lfWeight = FW_NORMAL;
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "MS Sans Serif");
        dialog_font = CreateFontIndirect(&lf);
        parent_brush = CreateSolidBrush(parent_colour);
        spy::behaviour() = [this](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
            if (hwnd != top) return std::nullopt;
            if (parent_hook)
                if (auto r = parent_hook(message, wparam, lparam)) return r;
            if (message == WM_ERASEBKGND) {
                RECT r{};
                GetClientRect(hwnd, &r);
                FillRect(reinterpret_cast<HDC>(wparam), &r, parent_brush);
                return 1;
            }
            if (message == WM_SYSCOLORCHANGE) {
                for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
                    SendMessage(c, WM_SYSCOLORCHANGE, 0, 0);
                return 0;
            }
            return std::nullopt;
        };
    }
    void TearDown() override {
        if (top != nullptr) DestroyWindow(top);
        for (auto it = changed_colours.rbegin(); it != changed_colours.rend(); ++it)
            SetSysColors(1, &it->first, &it->second);
        DeleteObject(dialog_font);
        DeleteObject(parent_brush);
        fixture::TearDown();
    }

    // A "Static" child of a new test window at `at` in its client area, with the dialog font
    // (unless `with_font` is false), that `label` is bound to. The window is painted once.
    HWND bind(CStyledLabel& label, RECT at, DWORD style = SS_LEFT, const char* text = "", bool with_font = true) {
        if (top == nullptr)
            top = this->make_top(std::max<LONG>(at.right + 10, 320), std::max<LONG>(at.bottom + 10, 120));
        HWND child = this->make_child(top, "Static", at, WS_VISIBLE | style, 0, label_id, text);
        if (with_font) SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(dialog_font), FALSE);
        EXPECT_TRUE(label.SubclassWindow(child));
        origin = {at.left, at.top};
        this->pump();
        return child;
    }

    void change_sys_colour(int index, COLORREF colour) {
        changed_colours.emplace_back(index, GetSysColor(index));
        SetSysColors(1, &index, &colour);
    }

    // Compares what the window shows at the label's place with an expected image of its size,
    // naming the first pixel that differs. What was painted is presented first.
    ::testing::AssertionResult shows(const memory_dc& expected) const {
        this->pump();
        int differing = 0;
        std::ostringstream first;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const COLORREF want = expected.at(x, y), got = this->shown(top, origin.x + x, origin.y + y);
                if (want == got) continue;
                if (differing++ == 0)
                    first << std::hex << "first at (" << std::dec << x << ", " << y << "): shown 0x" << std::hex << got
                          << ", expected 0x" << want;
            }
        if (differing == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << std::dec << differing << " pixels differ, " << first.str();
    }

    // Pixels of exactly this colour at the label's place.
    int count_shown(COLORREF colour, int width, int height) const {
        this->pump();
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += this->shown(top, origin.x + x, origin.y + y) == colour;
        return n;
    }

    HWND top = nullptr;
    POINT origin{0, 0};
    HFONT dialog_font = nullptr;
    HBRUSH parent_brush = nullptr;
    std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> parent_hook;
    std::vector<std::pair<int, COLORREF>> changed_colours;
};

// Draws into `dc` as a label should: text in `colour` with `lf`, transparent background.
inline void reference_text(HDC dc, const LOGFONT& lf, COLORREF colour, const char* text, RECT r, UINT format) {
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old_font = SelectObject(dc, font);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(dc, colour);
    DrawText(dc, text, -1, &r, format);
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
    DeleteObject(font);
}

} // namespace test
