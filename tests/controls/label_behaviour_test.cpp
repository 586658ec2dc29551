// CStyledLabel's behaviour: blinking on the virtual clock, the hover cursor through the
// platform's hit testing, the hyperlink click (the shell or the parent), and system colour changes.
#include "tests/controls/label_support.h"
#include "tests/support/headless.h"
#include "tests/support/recording_opener.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using std::chrono::milliseconds;
using test::brush_colour;
using test::memory_dc;
using test::probe_label;
using Mode = probe_label::BlinkMode;

class LabelBehaviour : public test::label_window<test::headless> {
protected:
    static constexpr COLORREF yellow = RGB(255, 255, 160), red = RGB(220, 0, 0);

    // A yellow label with red text: the text shows as pixels that are not yellow, and vanishes
    // into the fill when it is hidden.
    void bind_blinker(probe_label& label) {
        label_hwnd = bind(label, {10, 10, 130, 40}, SS_LEFT, "Blink");
        label.SetFill(yellow, 0, FALSE).SetForeColor(red);
    }
    int ink() const { return 120 * 30 - count_shown(yellow, 120, 30); }
    // Moves the virtual clock on and handles whatever comes due, as the message loop would.
    void wait(int ms) {
        screen->advance(milliseconds(ms));
        pump();
    }

    HWND label_hwnd = nullptr;
};

TEST_F(LabelBehaviour, BlinkingTextTicksEveryHalfSecondFromItsStart) {
    probe_label label;
    bind_blinker(label);
    const int text = ink();
    ASSERT_GT(text, 20);

    // Starting repaints nothing: the text stays until the first tick.
    int paints = label.paints;
    label.BlinkText(TRUE);
    EXPECT_EQ(label.m_nBlinkMode, Mode::BlinkText);
    EXPECT_TRUE(label.m_bTimerStarted);
    EXPECT_FALSE(label.m_bBlinkPhase);
    EXPECT_EQ(ink(), text);
    EXPECT_EQ(label.paints, paints);

    struct tick {
        int after_ms;
        bool phase;
        bool text_shows;
        bool repainted;
    } timeline[] = {
        {499, false, true, false}, // t = 499
        {1, true, true, true},     // t = 500: the first tick shows the text
        {499, true, true, false},  // t = 999
        {1, false, false, true},   // t = 1000: the second hides it in the fill colour
        {500, true, true, true},   // t = 1500
    };
    for (const auto& t : timeline) {
        paints = label.paints;
        wait(t.after_ms);
        SCOPED_TRACE(GetTickCount());
        EXPECT_EQ(label.m_bBlinkPhase != FALSE, t.phase);
        EXPECT_EQ(ink(), t.text_shows ? text : 0);
        EXPECT_EQ(label.paints > paints, t.repainted);
    }

    // Starting again hides the phase and restarts the period.
    wait(200); // t = 1700
    label.BlinkText(TRUE);
    EXPECT_FALSE(label.m_bBlinkPhase);
    wait(499);
    EXPECT_FALSE(label.m_bBlinkPhase);
    wait(1); // t = 2200
    EXPECT_TRUE(label.m_bBlinkPhase);

    // Stopping ends the ticks and keeps the phase, which no longer counts.
    label.BlinkText(FALSE);
    EXPECT_EQ(label.m_nBlinkMode, Mode::BlinkNone);
    paints = label.paints;
    wait(5000);
    EXPECT_TRUE(label.m_bBlinkPhase);
    EXPECT_EQ(label.paints, paints);
    EXPECT_EQ(ink(), text);
}

TEST_F(LabelBehaviour, StoppingTheBackgroundTimerFreezesBlinkingText) {
    probe_label label;
    bind_blinker(label);
    const int text = ink();
    label.BlinkText(TRUE);
    wait(500);
    wait(500); // two ticks: hidden
    ASSERT_FALSE(label.m_bBlinkPhase);
    ASSERT_EQ(ink(), 0);

    label.BlinkBackground(FALSE);
    EXPECT_EQ(label.m_nBlinkMode, Mode::BlinkText);
    wait(5000);
    label.Redraw();
    EXPECT_FALSE(label.m_bBlinkPhase);
    EXPECT_EQ(ink(), 0) << "the text stays hidden";

    // Background blinking ticks alike but shows the text in both phases.
    label.BlinkBackground(TRUE);
    EXPECT_EQ(label.m_nBlinkMode, Mode::BlinkBackground);
    label.Redraw();
    EXPECT_EQ(ink(), text);
    wait(500);
    EXPECT_TRUE(label.m_bBlinkPhase);
    wait(500);
    EXPECT_FALSE(label.m_bBlinkPhase);
    EXPECT_EQ(ink(), text);
}

TEST_F(LabelBehaviour, TheBlinkTimerIsKilledOnlyOnceOneWasStarted) {
    probe_label label;
    bind_blinker(label);
    // A timer of the blink timer's identifier that the label did not start: stopping a blink
    // that never ran leaves it alone, and every timer message turns the phase.
    SetTimer(label_hwnd, BLINK_TIMER_ID, 300, nullptr);
    label.BlinkText(FALSE);
    label.BlinkBackground(FALSE);
    EXPECT_FALSE(label.m_bTimerStarted);
    wait(300);
    EXPECT_TRUE(label.m_bBlinkPhase) << "the timer was killed";

    label.BlinkText(TRUE).BlinkText(FALSE);
    wait(2000);
    EXPECT_FALSE(label.m_bBlinkPhase);

    // From the first start on, every blink operation kills the timer first.
    SetTimer(label_hwnd, BLINK_TIMER_ID, 300, nullptr);
    label.BlinkBackground(FALSE);
    wait(2000);
    EXPECT_FALSE(label.m_bBlinkPhase) << "the timer survived";

    // Any timer that reaches the label turns the phase.
    SetTimer(label_hwnd, 7, 100, nullptr);
    wait(100);
    EXPECT_TRUE(label.m_bBlinkPhase);
    KillTimer(label_hwnd, 7);
}

TEST_F(LabelBehaviour, UnboundBlinkOperationsChangeNothing) {
    probe_label label;
    label.BlinkText(TRUE).BlinkBackground(TRUE);
    EXPECT_EQ(label.m_nBlinkMode, Mode::BlinkNone);
    EXPECT_FALSE(label.m_bTimerStarted);
    MSG m;
    screen->advance(milliseconds(5000));
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(LabelBehaviour, TheHoverCursorShowsOnlyWhileTheLabelIsAHyperlink) {
    probe_label label;
    bind(label, {10, 10, 110, 40}, SS_LEFT, "link");
    label.SetHoverCursor(LoadCursor(nullptr, IDC_HAND));
    using display::cursor_shape;
    const auto cursor_at = [&](int x, int y) {
        screen->move_mouse(id_of(top), 200, 100); // off the label first, so each move is news
        pump();
        screen->move_mouse(id_of(top), x, y);
        pump();
        return screen->window(id_of(top))->cursor;
    };
    EXPECT_EQ(cursor_at(20, 20), cursor_shape::arrow) << "without SS_NOTIFY the mouse passes through";
    label.SetHyperlink(TRUE, FALSE);
    EXPECT_NE(GetWindowLong(label.GetSafeHwnd(), GWL_STYLE) & SS_NOTIFY, 0);
    EXPECT_EQ(cursor_at(20, 20), cursor_shape::hand);
    EXPECT_EQ(cursor_at(109, 39), cursor_shape::hand);
    // Whatever the hit-test code: on the label's frame too.
    label.SetFrame(TRUE);
    EXPECT_EQ(cursor_at(10, 10), cursor_shape::hand);
    label.SetHoverCursor(nullptr);
    EXPECT_EQ(cursor_at(20, 20), cursor_shape::arrow);
    label.SetHoverCursor(LoadCursor(nullptr, IDC_HAND)).SetHyperlink(FALSE, FALSE);
    EXPECT_EQ(GetWindowLong(label.GetSafeHwnd(), GWL_STYLE) & SS_NOTIFY, 0);
    EXPECT_EQ(cursor_at(20, 20), cursor_shape::arrow);
}

TEST_F(LabelBehaviour, AClickOpensTheTextThroughTheShellOrNotifiesTheParent) {
    struct click_case {
        BOOL link, notify;
        bool opens, notifies;
    } cases[] = {
        {TRUE, FALSE, true, false},
        {TRUE, TRUE, false, true},
        {FALSE, TRUE, false, false}, // the click goes to the window beneath
        {FALSE, FALSE, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "link " << c.link << ", notify " << c.notify);
        test::recording_opener opener;
        const std::string marker = (opener.dir() / "x").string();
        // Outside input as a label's text: it must reach the opener whole and run nothing.
        const std::string text = "a; touch " + marker;
        probe_label label;
        HWND hwnd = bind(label, {10, 10, 110, 40}, SS_LEFT, text.c_str());
        label.SetHyperlink(c.link, c.notify);
        EXPECT_EQ(label.m_bNotifyParent, c.notify);

        std::vector<NMHDR> notes;
        std::vector<WPARAM> note_ids;
        int parent_clicks = 0;
        parent_hook = [&](UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
            if (message == WM_NOTIFY) {
                notes.push_back(*reinterpret_cast<const NMHDR*>(lparam));
                note_ids.push_back(wparam);
            }
            if (message == WM_LBUTTONDOWN) ++parent_clicks;
            return std::nullopt;
        };
        screen->click(id_of(top), 30, 20);
        pump();
        parent_hook = nullptr;

        const auto calls = opener.calls();
        if (c.opens) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].arguments, std::vector<std::string>{text});
            EXPECT_FALSE(std::filesystem::exists(marker));
        } else {
            EXPECT_TRUE(calls.empty());
        }
        if (c.notifies) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].hwndFrom, hwnd);
            EXPECT_EQ(notes[0].idFrom, static_cast<UINT_PTR>(label_id));
            EXPECT_EQ(notes[0].code, 0x8200u);
            EXPECT_EQ(note_ids[0], static_cast<WPARAM>(label_id));
        } else {
            EXPECT_TRUE(notes.empty());
        }
        EXPECT_EQ(parent_clicks, c.link ? 0 : 1);
        label.DestroyWindow();
    }
}

TEST_F(LabelBehaviour, ASystemColourChangeRenewsTheFaceButNotTheTextColour) {
    probe_label label;
    bind(label, {10, 10, 130, 40}, SS_LEFT, "Colours");
    const COLORREF text = label.m_crText;
    const HBRUSH old_face = label.m_hFaceBrush;
    const std::size_t objects = gdi::live_object_count();
    change_sys_colour(COLOR_BTNFACE, RGB(90, 140, 200));
    change_sys_colour(COLOR_WINDOWTEXT, RGB(200, 0, 200));
    EXPECT_EQ(brush_colour(label.m_hFaceBrush), RGB(90, 140, 200));
    EXPECT_EQ(GetObjectType(old_face), 0u);
    EXPECT_EQ(gdi::live_object_count(), objects);
    EXPECT_EQ(label.m_crText, text);
    memory_dc expected(120, 30, RGB(90, 140, 200));
    test::reference_text(expected.dc(), label.m_logFont, text, "Colours", {0, 0, 120, 30}, DT_WORDBREAK);
    EXPECT_TRUE(shows(expected));
}

} // namespace
