// The notice end to end on the headless display: its layout from dialog units, its look, the
// keyboard interface, every way of closing it, help, minimised painting and clean-up.
#include "app/notice_app.h"
#include "app/notice_dlg.h"
#include "platform/gdi/png_writer.h"
#include "tests/support/headless.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// Runs the notice modally while a script acts as the user: each step runs when the notice is
// idle and waiting for input, with the notice's window.
class Notice : public test::headless {
protected:
    using step = std::function<void(HWND dialog)>;

    // Copies the script into the idle hook and runs the notice modally. Each idle turn removes the
    // front step and calls it with the newest window, so steps run in order, one per turn. The
    // hook asserts that a step is left, so a notice that outlives its script fails there.
    // DoModal's result is returned.
    INT_PTR run(std::deque<step> script) {
        // The lambda is mutable so it can consume its own copy of the script from one idle turn to
        // the next.
        screen->on_idle = [this, script](display::headless_display& d) mutable {
            // The newest window is taken to be the notice, so a step must not leave a newer window
            // behind before the next turn.
            HWND dialog = reinterpret_cast<HWND>(d.newest_window());
            ASSERT_FALSE(script.empty()) << "the notice is still up after the script ended";
            // The step is moved out and popped before it runs. If running it leads to another idle
            // turn, that turn takes the following step rather than this one again.
            step next = std::move(script.front());
            script.pop_front();
            next(dialog);
        };
        CNoticeDlg dlg;
        return dlg.DoModal();
    }
    // Builds a step that sends one key to the notice's display window: its virtual key, its
    // character and any modifier. id_of turns the handle back into the display's window id.
    step press(unsigned vk, char c, display::modifier m = display::modifier::none) {
        return [this, vk, c, m](HWND dialog) { screen->press_key(id_of(dialog), vk, c, m); };
    }
    // GetWindowRect gives screen coordinates, so both corners are mapped through ScreenToClient to
    // give the control's rectangle relative to the dialog's client area.
    static RECT child_rect(HWND dialog, int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        ScreenToClient(dialog, &corners[0]);
        ScreenToClient(dialog, &corners[1]);
        return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
};

// EqualRect returns a BOOL; comparing it with FALSE turns it into a bool for EXPECT_TRUE.
bool same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST_F(Notice, LayoutComesFromTheDialogUnitsOfTheDialogFont) {
    const INT_PTR result = run({[&](HWND dialog) {
        char title[32];
        GetWindowText(dialog, title, sizeof title);
        EXPECT_STREQ(title, "Warning");
        RECT client{};
        GetClientRect(dialog, &client);
        // The client area is 450 x 284 pixels; 450 is what 300 horizontal units give at the
        // 6-per-4 ratio checked below.
        EXPECT_EQ(client.right, 450);
        EXPECT_EQ(client.bottom, 284);
        // Dialog units of the 8-point face: 6 x 13 pixels per 4 x 8 units.
        RECT units{0, 0, 4, 8};
        // MapDialogRect converts with the dialog's own font, so mapping 4 x 8 units yields the
        // pixels for four horizontal and eight vertical units directly.
        MapDialogRect(dialog, &units);
        EXPECT_EQ(units.right, 6);
        EXPECT_EQ(units.bottom, 13);
        // The banner ends at row 244, which leaves that row as a one-pixel gap above the strip.
        EXPECT_TRUE(same(child_rect(dialog, IDC_BANNER), {0, 0, 450, 244}));
        // The strip starts at 245, stops at 449, one pixel short of the 450 width, and reaches
        // 286, two rows past the 284-pixel client bottom.
        EXPECT_TRUE(same(child_rect(dialog, IDC_FOOTER), {0, 245, 449, 286}));
        EXPECT_TRUE(same(child_rect(dialog, IDOK), {186, 254, 264, 278}));
        EXPECT_TRUE(same(child_rect(dialog, IDC_MESSAGE), {129, 26, 443, 159}));
        // Template order is z-order (the first on top) and tab order; the button is the only stop.
        HWND order[4] = {};
        // GW_CHILD gives the topmost child and GW_HWNDNEXT each one below it. Four steps reach
        // every control, and a fifth must be null.
        order[0] = GetWindow(dialog, GW_CHILD);
        for (int i = 1; i < 4; ++i) order[i] = GetWindow(order[i - 1], GW_HWNDNEXT);
        EXPECT_EQ(GetDlgCtrlID(order[0]), IDC_BANNER);
        EXPECT_EQ(GetDlgCtrlID(order[1]), IDC_FOOTER);
        EXPECT_EQ(GetDlgCtrlID(order[2]), IDOK);
        EXPECT_EQ(GetDlgCtrlID(order[3]), IDC_MESSAGE);
        EXPECT_EQ(GetWindow(order[3], GW_HWNDNEXT), nullptr);
        HWND button = GetDlgItem(dialog, IDOK);
        // From no window, GetNextDlgTabItem returns the first tab stop. From the button it wraps
        // back to the button itself, so no other control is a stop.
        EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), button);
        EXPECT_EQ(GetNextDlgTabItem(dialog, button, FALSE), button);
        // Centred on the work area.
        RECT frame{};
        GetWindowRect(dialog, &frame);
        // (1024 - 450) / 2 = 287 and (768 - 284) / 2 = 242: the 450 x 284 size centred on a 1024 x
        // 768 work area.
        EXPECT_EQ(frame.left, (1024 - 450) / 2);
        EXPECT_EQ(frame.top, (768 - 284) / 2);
        // Escape ends the modal loop, and run returns IDCANCEL.
        screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
    }});
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(Notice, TheButtonIsTheFocusedDefaultAndTheMessageUsesTheDialogFont) {
    run({[&](HWND dialog) {
        HWND button = GetDlgItem(dialog, IDOK);
        EXPECT_EQ(GetFocus(), button);
        // BST_FOCUS shows the button's own state records the focus, not only that GetFocus names
        // it.
        EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_FOCUS, BST_FOCUS);
        // BS_TYPEMASK isolates the button-type bits, so other style flags do not disturb the
        // comparison.
        EXPECT_EQ(GetWindowLong(button, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
        // DM_GETDEFID returns the default id in the low word and DC_HASDEFID in the high word, the
        // same layout MAKELPARAM builds.
        EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELPARAM(IDOK, DC_HASDEFID));
        char text[16];
        GetWindowText(button, text, sizeof text);
        // The ampersand makes N the mnemonic, which is why both N and Alt+N close the notice in
        // the closing test.
        EXPECT_STREQ(text, "&Next >");

        // The message control must hold the very font handle the dialog uses, not merely an equal
        // font.
        auto font = reinterpret_cast<HFONT>(SendMessage(GetDlgItem(dialog, IDC_MESSAGE), WM_GETFONT, 0, 0));
        EXPECT_EQ(font, reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0)));
        LOGFONT lf{};
        ASSERT_EQ(GetObject(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
        // A negative lfHeight is the character height in pixels, not the cell height.
        EXPECT_EQ(lf.lfHeight, -11);
        EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
        screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
    }});
}

TEST_F(Notice, TheNoticeLooksAsDesigned) {
    run({[&](HWND dialog) {
        const COLORREF face = GetSysColor(COLOR_3DFACE), white = RGB(255, 255, 255);
        const COLORREF navy = RGB(0, 0, 132), near_black = RGB(4, 4, 4);
        // The strip: white with a sunken edge (shadow above and left, highlight below and right).
        EXPECT_EQ(shown(dialog, 0, 245), GetSysColor(COLOR_3DSHADOW));
        EXPECT_EQ(shown(dialog, 100, 245), GetSysColor(COLOR_3DSHADOW));
        EXPECT_EQ(shown(dialog, 100, 250), GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(shown(dialog, 448, 250), GetSysColor(COLOR_3DHILIGHT));
        EXPECT_EQ(shown(dialog, 449, 250), face); // the strip is one unit short of the width
        EXPECT_EQ(shown(dialog, 100, 244), face); // the gap between banner and strip
        // The banner fills its whole area; the message stands over it in white with the banner
        // showing between the letters, and the warning sign is the only other white.
        int text_white = 0, banner_in_message = 0, stray = 0;
        // Scans the banner's 450 x 244 pixels. White inside the message rectangle is text, and
        // white inside the sign's box is allowed. Other white, and dialog face anywhere outside
        // the message, count as stray.
        for (int y = 0; y < 244; ++y)
            for (int x = 0; x < 450; ++x) {
                const COLORREF c = shown(dialog, x, y);
                // The message bounds are IDC_MESSAGE's rectangle from the layout test, half-open
                // like a RECT.
                const bool in_message = x >= 129 && x < 443 && y >= 26 && y < 159;
                const bool in_sign = x >= 20 && x < 125 && y >= 20 && y < 135;
                if (c == white) {
                    if (in_message) ++text_white;
                    else if (!in_sign) ++stray;
                }
                // Navy or near-black inside the message is the banner showing through the
                // transparent message.
                if (in_message && (c == navy || c == near_black)) ++banner_in_message;
                if (!in_message && c == face) ++stray;
            }
        // Only lower bounds are checked, so small glyph differences do not matter. Over 20000 of
        // the message's 314 x 133 = 41762 pixels must show the banner.
        EXPECT_GT(text_white, 2000);
        EXPECT_GT(banner_in_message, 20000);
        EXPECT_EQ(stray, 0);
        EXPECT_EQ(shown(dialog, 0, 0), near_black); // the banner's own first pixel
        // How the controls were changed at run time.
        EXPECT_EQ(GetWindowLong(GetDlgItem(dialog, IDC_BANNER), GWL_STYLE) & SS_TYPEMASK,
                  static_cast<LONG>(SS_OWNERDRAW));
        EXPECT_NE(GetWindowLong(GetDlgItem(dialog, IDC_MESSAGE), GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
        // The button sits on the strip, framed as the default.
        EXPECT_EQ(shown(dialog, 186, 254), GetSysColor(COLOR_WINDOWFRAME));
        // When NOTICE_PNG_DIR is set, the displayed pixels are written to notice.png in that
        // directory; otherwise nothing is written.
        if (const char* dir = std::getenv("NOTICE_PNG_DIR"))
            gdi::write_png(screen->window(id_of(dialog))->shown, std::string(dir) + "/notice.png");
        screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
    }});
}

TEST_F(Notice, TheMessageIsWhiteTwelvePointBoldInTheDialogFaceWrappedFromTheTopLeft) {
    // What the message should be: drawn alone, white on black, with the font it should have.
    const char* text = "The Corvantis will now be added to AutoCAD's command registration mechanism.\n"
                       "Therefore close all Autodesk products and proceed with the Next button ...";
    LOGFONT lf{};
    // 16 pixels is twelve points at 96 DPI (12 * 96 / 72).
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "MS Sans Serif");
    HFONT font = CreateFontIndirect(&lf);
    HDC mem = CreateCompatibleDC(nullptr);
    // 314 x 133 is the message control's size, so the reference covers exactly its rectangle.
    HBITMAP bitmap = CreateCompatibleBitmap(mem, 314, 133);
    HGDIOBJ old_bitmap = SelectObject(mem, bitmap);
    HGDIOBJ old_font = SelectObject(mem, font);
    RECT all{0, 0, 314, 133};
    // Black background and white text in transparent mode, wrapped in the control's own rectangle
    // from its top-left corner.
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(mem, RGB(255, 255, 255));
    SetBkMode(mem, TRANSPARENT);
    DrawText(mem, text, -1, &all, DT_WORDBREAK);

    run({[&](HWND dialog) {
        // Wherever a glyph covers a pixel fully, both are pure white; nowhere else is.
        int white = 0, mismatched = 0;
        for (int y = 0; y < 133; ++y)
            for (int x = 0; x < 314; ++x) {
                const bool expected = GetPixel(mem, x, y) == RGB(255, 255, 255);
                // The offset (129, 26) is the message's origin in the client area, which lines
                // each reference pixel up with the shown one.
                const bool seen = shown(dialog, 129 + x, 26 + y) == RGB(255, 255, 255);
                // The bools promote to 0 or 1, so these lines count pixels.
                white += expected;
                mismatched += expected != seen;
            }
        EXPECT_GT(white, 2000);
        EXPECT_EQ(mismatched, 0);
        screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
    }});
    // The original objects are selected back before the bitmap and font are deleted, since GDI
    // objects must not be deleted while selected into a DC.
    SelectObject(mem, old_font);
    SelectObject(mem, old_bitmap);
    DeleteObject(bitmap);
    DeleteObject(font);
    DeleteDC(mem);
}

TEST_F(Notice, EveryWayOfClosingEndsTheDialogWithItsResult) {
    using display::modifier;
    // Each case acts on the notice's display window and names the result DoModal must return.
    struct closing {
        const char* name;
        std::function<void(display::headless_display&, display::window_id)> act;
        INT_PTR expected;
    } cases[] = {
        {"click", [](auto& s, auto id) { s.click(id, 225, 266); }, IDOK},
        {"Enter", [](auto& s, auto id) { s.press_key(id, VK_RETURN, '\r'); }, IDOK},
        {"Alt+N", [](auto& s, auto id) { s.press_key(id, 'N', 'n', modifier::alt); }, IDOK},
        {"N", [](auto& s, auto id) { s.press_key(id, 'N', 'n'); }, IDOK},
        {"Space on the focused button", [](auto& s, auto id) { s.press_key(id, VK_SPACE, ' '); }, IDOK},
        {"Escape", [](auto& s, auto id) { s.press_key(id, VK_ESCAPE, 0x1B); }, IDCANCEL},
        {"close request", [](auto& s, auto id) { s.request_close(id); }, IDCANCEL},
        {"Alt+F4", [](auto& s, auto id) { s.press_key(id, VK_F4, 0, modifier::alt); }, IDCANCEL},
        {"destroyed by another program", [](auto& s, auto id) { s.destroy_from_outside(id); }, IDCANCEL},
    };
    // Each case runs a fresh notice. The GDI object count is taken before and compared after, so
    // every way of closing must release what the notice made. A newest window of 0 means no window
    // is left.
    for (const auto& c : cases) {
        const std::size_t objects = gdi::live_object_count();
        const INT_PTR result = run({[&](HWND dialog) { c.act(*screen, id_of(dialog)); }});
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(screen->newest_window(), 0u) << c.name << ": the window is gone";
        EXPECT_EQ(gdi::live_object_count(), objects) << c.name;
    }
    // After all cases the display must have had no request for a destroyed window, including after
    // the outside destruction.
    EXPECT_EQ(screen->requests_about_destroyed(), 0);
}

// The press at (225, 266) lies inside the button (186..264 by 254..278). The release comes at (20,
// 20), so the click must not fire, and a second step has to close the notice.
TEST_F(Notice, ClickReleasedOutsideTheButtonDoesNotClose) {
    const INT_PTR result = run({
        [&](HWND dialog) {
            display::event down{display::event::type::button_down, id_of(dialog)};
            down.x = 225;
            down.y = 266;
            down.button = 1;
            screen->inject(down);
            screen->move_mouse(id_of(dialog), 20, 20);
            // The release copies the press, so window and button match, and only the type and
            // position change.
            display::event up = down;
            up.kind = display::event::type::button_up;
            up.x = 20;
            up.y = 20;
            screen->inject(up);
        },
        [&](HWND dialog) {
            // This step runs on a later idle turn; the window still existing shows the first step
            // did not close it.
            EXPECT_TRUE(IsWindow(dialog));
            screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
        },
    });
    EXPECT_EQ(result, IDCANCEL);
}

// notice_proc keeps the replaced window procedure so logging_proc can forward to it. notice_log,
// when set, collects each WM_COMMAND and WM_ICONERASEBKGND with its wparam.
WNDPROC notice_proc = nullptr;
std::vector<std::pair<UINT, WPARAM>>* notice_log = nullptr;
LRESULT logging_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (notice_log != nullptr && (message == WM_COMMAND || message == WM_ICONERASEBKGND))
        notice_log->emplace_back(message, wparam);
    // Every message, logged or not, reaches the original procedure, so the notice behaves as it
    // would without the hook.
    return CallWindowProc(notice_proc, hwnd, message, wparam, lparam);
}

TEST_F(Notice, F1AsksTheApplicationForHelpAndTheNoticeStaysOpen) {
    std::vector<std::pair<UINT, WPARAM>> log;
    notice_log = &log;
    const INT_PTR result = run({
        [&](HWND dialog) {
            // The subclass can only go in once the window exists, inside the first step.
            // SetWindowLongPtr returns the previous procedure, which is kept for forwarding.
            notice_proc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtr(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&logging_proc)));
            screen->press_key(id_of(dialog), VK_F1, 0);
        },
        [&](HWND dialog) {
            EXPECT_TRUE(IsWindowVisible(dialog));
            screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
        },
    });
    // Cleared before the checks, so nothing logs into the vector once this test's frame is gone.
    notice_log = nullptr;
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_FALSE(log.empty());
    // The whole wparam is compared, so the notification code in the high word must be zero as
    // well.
    EXPECT_EQ(log.front(), (std::pair<UINT, WPARAM>{WM_COMMAND, ID_HELP}));
    // The dialog does not handle ID_HELP; the application's map sends it to CWinApp::OnHelp.
    EXPECT_TRUE(theApp.OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr));
    // ID_HELP + 1 shows the application's map does not accept just any command.
    EXPECT_FALSE(theApp.OnCmdMsg(ID_HELP + 1, CN_COMMAND, nullptr, nullptr));
}

TEST_F(Notice, MinimisedPaintingErasesTheIconBackgroundAndDrawsNoIcon) {
    std::vector<std::pair<UINT, WPARAM>> log;
    notice_log = &log;
    run({[&](HWND dialog) {
        notice_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&logging_proc)));
        // WM_QUERYDRAGICON returning 0 means no image is supplied for dragging the minimised
        // notice.
        EXPECT_EQ(SendMessage(dialog, WM_QUERYDRAGICON, 0, 0), 0);
        ShowWindow(dialog, SW_MINIMIZE);
        EXPECT_TRUE(IsIconic(dialog));
        // Paint the minimised window over a marker colour: nothing is drawn where an icon would be.
        HDC dc = GetDC(dialog);
        HBRUSH marker = CreateSolidBrush(RGB(1, 2, 3));
        RECT all{0, 0, 450, 284};
        FillRect(dc, &all, marker);
        DeleteObject(marker);
        ReleaseDC(dialog, dc);
        // The log is cleared so only this redraw counts. It must bring exactly one
        // WM_ICONERASEBKGND and nothing else logged.
        log.clear();
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].first, WM_ICONERASEBKGND);
        // The wparam of WM_ICONERASEBKGND carries the device context to erase.
        EXPECT_NE(log[0].second, 0u); // the paint context
        HDC check = GetDC(dialog);
        EXPECT_EQ(GetPixel(check, 225, 142), RGB(1, 2, 3));
        ReleaseDC(dialog, check);
        ShowWindow(dialog, SW_RESTORE);
        screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
    }});
    notice_log = nullptr;
}

WNDPROC control_proc = nullptr;
// A global that persists between tests, so the test resets it first.
int colour_changes = 0;
LRESULT counting_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SYSCOLORCHANGE) ++colour_changes;
    return CallWindowProc(control_proc, hwnd, message, wparam, lparam);
}

TEST_F(Notice, ASystemColourChangeReachesTheControlsAndRepaints) {
    colour_changes = 0;
    const int index = COLOR_3DFACE;
    const COLORREF face = GetSysColor(index), changed = RGB(90, 120, 150);
    run({
        [&](HWND dialog) {
            control_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(GetDlgItem(dialog, IDC_MESSAGE), GWLP_WNDPROC,
                                                                      reinterpret_cast<LONG_PTR>(&counting_proc)));
            // The second step runs after the change has been delivered. A count of one at the
            // message control means it reached the control exactly once.
            SetSysColors(1, &index, &changed);
        },
        [&](HWND dialog) {
            EXPECT_EQ(colour_changes, 1);
            // Row 244 is the gap that shows the dialog face, so the changed colour there proves
            // the notice repainted.
            EXPECT_EQ(shown(dialog, 100, 244), changed); // the dialog face between banner and strip, repainted
            // The original face is put back, so later tests see the default colour.
            SetSysColors(1, &index, &face);
            screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
        },
    });
}

TEST_F(Notice, TheEntryRunsTheNoticeOnceWhateverTheCommandLineAndLeavesNothing) {
    // An empty line, a help-like option and a mixed line with quotes must all show the notice
    // exactly once.
    for (const char* line : {"", "--help", "some/file.txt /x \"quoted arg\""}) {
        const std::size_t objects = gdi::live_object_count();
        int shown_count = 0;
        screen->on_idle = [&](display::headless_display& d) {
            ++shown_count;
            // The main window must be set while the notice is up.
            EXPECT_EQ(AfxGetMainWnd() != nullptr, true);
            d.press_key(d.newest_window(), VK_RETURN, '\r');
        };
        // AfxWinMain takes a writable char pointer, so each line is copied into a string whose
        // data() is writable.
        std::string command_line = line;
        EXPECT_EQ(AfxWinMain(resources::module_instance(), nullptr, command_line.data(), SW_SHOWDEFAULT), 0) << line;
        EXPECT_EQ(shown_count, 1) << line;
        // The main window must be cleared again once the notice's window is gone.
        EXPECT_EQ(AfxGetMainWnd(), nullptr) << line; // cleared when the notice's window went
        EXPECT_EQ(gdi::live_object_count(), objects) << line;
    }
}

TEST_F(Notice, AMissingTemplateFailsWithMinusOneAndLeavesNothing) {
    const std::size_t objects = gdi::live_object_count();
    CDialog missing(999);
    // The dialog is made the main window first, so the failure must also clear that reference.
    AfxGetApp()->m_pMainWnd = &missing;
    // Reaching the idle hook at all would mean a window was shown.
    screen->on_idle = [](display::headless_display&) { FAIL() << "nothing should be shown"; };
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_EQ(missing.m_hWnd, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr); // a dialog that never came is nobody's main window
    EXPECT_EQ(gdi::live_object_count(), objects);
}

TEST_F(Notice, TheEntryEndsQuietlyWhenTheNoticeCannotBeMadeAndKeepsNoReferenceToIt) {
    // A module without resources: the notice's template is missing there.
    const auto foreign = reinterpret_cast<HINSTANCE>(0x5150);
    screen->on_idle = [](display::headless_display&) { FAIL() << "nothing should be shown"; };
    std::string command_line;
    EXPECT_EQ(AfxWinMain(foreign, nullptr, command_line.data(), SW_SHOWDEFAULT), 0);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // AfxWinMain left the module state on the foreign handle. Both handles and theApp's instance
    // are restored so later tests find the notice's resources.
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_hCurrentInstanceHandle = state->m_hCurrentResourceHandle = resources::module_instance();
    theApp.m_hInstance = resources::module_instance();
}

TEST_F(Notice, AWindowObjectThatGoesIsNoLongerTheMainWindow) {
    {
        // The CWnd is destroyed at the end of this block while it is still the main window;
        // afterwards AfxGetMainWnd must not return it.
        CWnd never_made;
        AfxGetApp()->m_pMainWnd = &never_made;
    }
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

} // namespace

namespace {

// Damaged copies of the notice's template, registered as resources of their own.
class DamagedTemplates : public test::headless {};

TEST_F(DamagedTemplates, FailWithMinusOneAndLeaveNothingBehind) {
    // The real template's bytes are the base for every damaged copy.
    const auto original = resources::find(RT_DIALOG, MAKEINTRESOURCE(IDD_NOTICE));
    ASSERT_TRUE(original.has_value());
    const std::vector<std::uint8_t> good(original->begin(), original->end());

    std::vector<std::vector<std::uint8_t>> damaged;
    // Seven truncations, from empty to all but the last byte.
    for (std::size_t length : {std::size_t{0}, std::size_t{10}, std::size_t{46}, std::size_t{79}, std::size_t{100},
                               std::size_t{150}, good.size() - 1})
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    // Each patch copies the whole good template and changes a single byte.
    auto patched = [&](std::size_t offset, std::uint8_t value) {
        auto copy = good;
        copy[offset] = value;
        damaged.push_back(copy);
    };
    patched(2, 0x00);  // not the extended signature
    patched(16, 0x40); // 64 items announced, 4 present
    // Item 2 (offset 144) names a predefined class this platform does not have: 0x81 (edit).
    patched(144 + 26, 0x81);

    // Each copy is registered under type 5, the value behind RT_DIALOG, with id 900 + i in US
    // English.
    std::vector<resources::entry> entries;
    for (std::size_t i = 0; i < damaged.size(); ++i)
        entries.push_back({5, nullptr, static_cast<WORD>(900 + i), nullptr,
                           MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), damaged[i]});
    resources::register_module(entries);

    std::size_t current = 0;
    // If a copy is ever shown, the failure names it and the window is asked to close, so DoModal
    // returns and the loop goes on.
    screen->on_idle = [&](display::headless_display& d) {
        ADD_FAILURE() << "damaged template " << current << " was shown";
        d.request_close(d.newest_window());
    };
    // Every copy must fail with -1 and leave no window handle, no extra GDI object and no live
    // window.
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        current = i;
        const std::size_t objects = gdi::live_object_count();
        CDialog dlg(static_cast<UINT>(900 + i));
        EXPECT_EQ(dlg.DoModal(), -1) << i;
        EXPECT_EQ(dlg.m_hWnd, nullptr) << i;
        EXPECT_EQ(gdi::live_object_count(), objects) << i;
        EXPECT_EQ(live_windows(), std::size_t{0}) << i;
    }
}

// What the notice looks like once its first frame is out, and where its controls are.
struct notice_look {
    gdi::surface pixels;
    // The order is the order look_of reads them in, so rectangles are compared by position in the
    // vector.
    std::vector<RECT> controls; // the banner, the strip, the button and the message
};

// The desktop's scale changes under the notice: it is laid out and drawn again as if it had been
// made at the new DPI, fonts, dialog units, banner and all.
TEST_F(Notice, ADpiChangeLaysTheNoticeOutAsIfMadeAtTheNewDpi) {
    // Records the shown pixels and each control's client rectangle.
    const auto look_of = [&](HWND dialog) {
        notice_look look{screen->window(id_of(dialog))->shown, {}};
        for (int id : {IDC_BANNER, IDC_FOOTER, IDOK, IDC_MESSAGE}) look.controls.push_back(child_rect(dialog, id));
        return look;
    };
    // The raw pointer is taken before ownership moves into install, so screen points at the newly
    // installed display.
    const auto use_display_at = [&](int dpi) {
        display::headless_display::options o;
        o.dpi = dpi;
        auto d = std::make_unique<display::headless_display>(o);
        screen = d.get();
        display::install(std::move(d));
    };
    const struct { int from, to; } changes[] = {{96, 192}, {96, 144}, {192, 96}, {192, 144}, {144, 120}};
    for (const auto& change : changes) {
        SCOPED_TRACE(testing::Message() << change.from << " DPI to " << change.to);
        // The reference is a notice made from the start at the target DPI.
        use_display_at(change.to);
        notice_look made;
        run({[&](HWND dialog) {
            made = look_of(dialog);
            screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
        }});
        // At the source DPI, the first step checks that the width differs, so the comparison
        // cannot pass trivially. It then changes the DPI, and the second step runs after the
        // notice has reacted.
        use_display_at(change.from);
        notice_look changed;
        run({[&](HWND dialog) {
                 EXPECT_NE(screen->window(id_of(dialog))->shown.width(), made.pixels.width());
                 screen->change_dpi(change.to);
             },
             [&](HWND dialog) {
                 changed = look_of(dialog);
                 screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
             }});
        // ASSERT stops here on a size mismatch, because the pixel walk below assumes b is as long
        // as a.
        ASSERT_EQ(changed.pixels.width(), made.pixels.width());
        ASSERT_EQ(changed.pixels.height(), made.pixels.height());
        for (std::size_t i = 0; i < made.controls.size(); ++i)
            EXPECT_TRUE(same(changed.controls[i], made.controls[i])) << "control " << i;
        const auto a = changed.pixels.pixels(), b = made.pixels.pixels();
        // Summing a 0-or-1 mismatch per pixel pair, starting from 0, counts the pixels that
        // differ.
        const auto differing = std::inner_product(a.begin(), a.end(), b.begin(), 0, std::plus<>(),
                                                  [](auto p, auto q) { return p == q ? 0 : 1; });
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
