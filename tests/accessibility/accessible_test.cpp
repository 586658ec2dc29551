// What a screen reader is told about windows, worked out headless without any bus: the notice's
// tree as the desktop's readers get it, the mapping by class and style, states as they change,
// extents against what is drawn at two resolutions, and the actions done through messages.
#include "app/notice_dlg.h"
#include "controls/label/styled_label.h"
#include "platform/accessibility/accessible.h"
#include "platform/accessibility/text_geometry.h"
#include "platform/accessibility/text_units.h"
#include "tests/support/headless.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <functional>

namespace {

using namespace accessibility;

const char message_text[] = "The Corvantis will now be added to AutoCAD's command registration mechanism.\n"
                            "Therefore close all Autodesk products and proceed with the Next button ...";

std::vector<state> states_in(const state_set& s) {
    std::vector<state> out;
    for (std::size_t i = 0; i < state_count; ++i)
        if (s.test(i)) out.push_back(static_cast<state>(i));
    return out;
}

// Runs the notice modally on the headless display; each step runs when the notice waits for input.
class NoticeTree : public test::headless {
protected:
    using step = std::function<void(HWND dialog)>;
    INT_PTR run(std::deque<step> script) {
        screen->on_idle = [script](display::headless_display& d) mutable {
            ASSERT_FALSE(script.empty()) << "the notice is still up after the script ended";
            step next = std::move(script.front());
            script.pop_front();
            next(reinterpret_cast<HWND>(d.newest_window()));
        };
        CNoticeDlg dlg;
        return dlg.DoModal();
    }
};

// The banner and the white strip are decoration: a reader hears the message and the button.
TEST_F(NoticeTree, TheDialogTheMessageAndTheButtonAsAReaderSeesThem) {
    const INT_PTR result = run({[&](HWND dialog) {
        EXPECT_EQ(shown_top_levels(), std::vector<HWND>{dialog});
        EXPECT_EQ(role_of(dialog), role::dialog);
        EXPECT_EQ(name_of(dialog), "Warning");
        EXPECT_EQ(states_in(states_of(dialog)), (std::vector<state>{state::active, state::enabled, state::modal,
                                                                    state::sensitive, state::showing, state::visible}));
        EXPECT_TRUE(actions_of(dialog).empty());

        struct expected {
            role r;
            const char* name;
            bool text;
            std::vector<state> extra; // besides enabled, sensitive, showing and visible
            const char* key;
        };
        const expected table[] = {
            {role::push_button, "Next >", false, {state::focusable, state::focused, state::is_default}, "Alt+N"},
            {role::label, message_text, true, {state::multi_line}, ""},
        };
        const std::vector<HWND> kids = children_of(dialog);
        ASSERT_EQ(kids.size(), 2u);
        for (std::size_t i = 0; i < kids.size(); ++i) {
            SCOPED_TRACE(i);
            const expected& e = table[i];
            EXPECT_EQ(role_of(kids[i]), e.r);
            EXPECT_EQ(name_of(kids[i]), e.name);
            EXPECT_EQ(has_text(kids[i]), e.text);
            EXPECT_EQ(text_of(kids[i]), e.text ? e.name : "");
            state_set want;
            for (state s : {state::enabled, state::sensitive, state::showing, state::visible})
                want.set(static_cast<std::size_t>(s));
            for (state s : e.extra) want.set(static_cast<std::size_t>(s));
            EXPECT_EQ(states_in(states_of(kids[i])), states_in(want));
            EXPECT_EQ(key_binding_of(kids[i]), e.key);
            EXPECT_EQ(actions_of(kids[i]).size(), e.r == role::push_button ? 1u : 0u);
        }
        EXPECT_STREQ(actions_of(kids[0])[0].name, "click");

        // Where each control is: in the dialog's client area (the desktop draws the frame), the
        // same relative to the parent, and on the screen where the dialog is centred.
        const extents in_window[] = {{186, 254, 78, 24}, {129, 26, 314, 133}};
        const extents dialog_on_screen{(1024 - 450) / 2, (768 - 284) / 2, 450, 284};
        EXPECT_EQ(extents_of(dialog, coords::screen), dialog_on_screen);
        EXPECT_EQ(extents_of(dialog, coords::window), (extents{0, 0, 450, 284}));
        for (std::size_t i = 0; i < kids.size(); ++i) {
            SCOPED_TRACE(i);
            const extents w = in_window[i];
            EXPECT_EQ(extents_of(kids[i], coords::window), w);
            EXPECT_EQ(extents_of(kids[i], coords::parent), w);
            EXPECT_EQ(extents_of(kids[i], coords::screen),
                      (extents{dialog_on_screen.x + w.x, dialog_on_screen.y + w.y, w.width, w.height}));
        }
        // A point finds what is drawn there: the message over the banner, the button over the
        // strip, and nothing where only the strip is.
        EXPECT_EQ(child_at(dialog, 200, 100, coords::window), kids[1]);
        EXPECT_EQ(child_at(dialog, 225, 266, coords::window), kids[0]);
        EXPECT_EQ(child_at(dialog, 449, 283, coords::window), nullptr);
        EXPECT_EQ(child_at(dialog, 20, 20, coords::window), nullptr);
        screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
    }});
    EXPECT_EQ(result, IDCANCEL);
}

// Where a reader is told each line of a label lies is where its letters are drawn. Each line's box
// ends at that line's outermost ink, nothing is drawn below the lines, lines end where the text
// wraps, and the mouse over a letter finds it. `inked` says whether a point (in the dialog's
// client area) is the label's ink.
void expect_lines_where_drawn(HWND dialog, HWND label, const std::function<bool(int, int)>& inked) {
    const auto g = text_geometry_of(label);
    ASSERT_TRUE(g);
    const text_view text(text_of(label));
    ASSERT_EQ(g->cells.size(), static_cast<std::size_t>(text.length()));
    ASSERT_GT(g->line_ends.size(), 2u) << "the text wraps beyond its two source lines";
    EXPECT_TRUE(has(states_of(label), state::multi_line));
    const auto origin = extents_of(dialog, coords::screen).value();
    const extents area = extents_of(label, coords::window).value();
    std::int32_t start = 0;
    for (const std::int32_t end : g->line_ends) {
        SCOPED_TRACE(text.slice(start, end));
        const auto [from, to] = run_at(text, start, granularity::line, g->line_ends);
        EXPECT_EQ(from, start);
        EXPECT_EQ(to, end);
        // The box of the line without the blanks and line feed it ends with.
        std::int32_t shown_end = end;
        while (shown_end > start && (text.at(shown_end - 1) == ' ' || text.at(shown_end - 1) == '\n')) --shown_end;
        const extents box = range_box(label, *g, start, shown_end, coords::window);
        int left = INT_MAX, right = INT_MIN;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x - 8; x < box.x + box.width + 8; ++x)
                if (inked(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // Glyphs sit within their advance cells, give or take a pixel of side bearing.
        EXPECT_NEAR(left, box.x, 2);
        EXPECT_NEAR(right, box.x + box.width - 1, 2);
        start = end;
    }
    // Nothing of it lies below the lines' boxes.
    const extents first = range_box(label, *g, 0, 1, coords::window);
    const extents all = range_box(label, *g, 0, text.length(), coords::window);
    for (int y = all.y + all.height; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) EXPECT_FALSE(inked(x, y)) << x << "," << y;
    // The mouse over a letter finds that letter, in every kind of coordinates.
    const int cx = first.x + first.width / 2, cy = first.y + first.height / 2;
    EXPECT_EQ(offset_at(label, *g, cx, cy, coords::window), 0);
    EXPECT_EQ(offset_at(label, *g, cx + origin.x, cy + origin.y, coords::screen), 0);
    const extents in_parent = extents_of(label, coords::parent).value();
    EXPECT_EQ(offset_at(label, *g, cx - area.x + in_parent.x, cy - area.y + in_parent.y, coords::parent), 0);
    EXPECT_EQ(offset_at(label, *g, all.x - 1, cy, coords::window), -1);
}

// A static in a 12-point bold font of its own (WM_SETFONT), in the notice, wrapping the message's
// text in black.
TEST_F(NoticeTree, APlainStaticsLinesAreWhereTheyAreDrawn) {
    HWND label = nullptr;
    LOGFONT lf{};
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    HFONT font = CreateFontIndirect(&lf);
    run({[&](HWND dialog) {
             label = make_child(dialog, "Static", {10, 10, 330, 150}, WS_VISIBLE | SS_LEFT, 0, 77, message_text);
             SendMessage(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
         },
         [&](HWND dialog) {
             const extents area = extents_of(label, coords::window).value();
             expect_lines_where_drawn(dialog, label, [&](int x, int y) {
                 return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height &&
                        shown(dialog, x, y) == RGB(0, 0, 0);
             });
             screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
         }});
    DeleteObject(font);
}

// The notice's own message: the styled label paints it in 12-point bold while it answers
// WM_GETFONT with the dialog's 8-point font, as its class does. Its ink is what changes over the
// banner when the message is hidden.
TEST_F(NoticeTree, TheMessagesLinesAreWhereItsGlyphsAreDrawn) {
    std::vector<COLORREF> with_message;
    extents area;
    run({[&](HWND dialog) {
             const HWND message = GetDlgItem(dialog, 1005);
             area = extents_of(message, coords::window).value();
             for (int y = area.y; y < area.y + area.height; ++y)
                 for (int x = area.x; x < area.x + area.width; ++x) with_message.push_back(shown(dialog, x, y));
             ShowWindow(message, SW_HIDE);
         },
         [&](HWND dialog) {
             const auto inked = [&](int x, int y) {
                 if (x < area.x || x >= area.x + area.width || y < area.y || y >= area.y + area.height) return false;
                 const auto i = static_cast<std::size_t>((y - area.y) * area.width + (x - area.x));
                 return with_message[i] != shown(dialog, x, y);
             };
             int ink = 0;
             for (int y = area.y; y < area.y + area.height; ++y)
                 for (int x = area.x; x < area.x + area.width; ++x) ink += inked(x, y) ? 1 : 0;
             ASSERT_GT(ink, 2000) << "the message was drawn, and is gone once hidden";
             expect_lines_where_drawn(dialog, GetDlgItem(dialog, 1005), inked);
             screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
         }});
}

// The desktop moves the dialog (a title bar dragged, another program's move): the extents on the
// screen follow it, and those within the dialog stay.
TEST_F(NoticeTree, ExtentsFollowADialogTheDesktopMoved) {
    const INT_PTR result = run({[&](HWND dialog) {
                                    screen->place_from_outside(id_of(dialog), {0, 0, 450, 284});
                                },
                                [&](HWND dialog) {
                                    EXPECT_EQ(extents_of(dialog, coords::screen), (extents{0, 0, 450, 284}));
                                    const std::vector<HWND> kids = children_of(dialog);
                                    ASSERT_EQ(kids.size(), 2u);
                                    EXPECT_EQ(extents_of(kids[0], coords::screen), (extents{186, 254, 78, 24}));
                                    EXPECT_EQ(extents_of(kids[0], coords::window), (extents{186, 254, 78, 24}));
                                    screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
                                }});
    EXPECT_EQ(result, IDCANCEL);
}

// The default button's black frame lies exactly on its extents, at 96 and at 192 dots per inch.
class NoticeAtDpi : public NoticeTree, public ::testing::WithParamInterface<int> {
protected:
    display::headless_display::options options() const override {
        display::headless_display::options o;
        o.dpi = GetParam();
        return o;
    }
};

TEST_P(NoticeAtDpi, ExtentsAreWhereTheControlsAreDrawn) {
    run({[&](HWND dialog) {
        const HWND button = GetDlgItem(dialog, IDOK);
        const extents e = extents_of(button, coords::window).value();
        const extents whole = extents_of(dialog, coords::window).value();
        EXPECT_GT(whole.width, GetParam() * 4); // the dialog scales with the resolution
        const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME), strip = GetSysColor(COLOR_WINDOW);
        const int right = e.x + e.width - 1, bottom = e.y + e.height - 1;
        for (const POINT p : {POINT{e.x, e.y}, POINT{right, e.y}, POINT{e.x, bottom}, POINT{right, bottom}})
            EXPECT_EQ(shown(dialog, p.x, p.y), frame) << p.x << "," << p.y;
        for (const POINT p : {POINT{e.x - 1, e.y}, POINT{right + 1, e.y}, POINT{e.x, e.y - 1}, POINT{e.x, bottom + 1}})
            EXPECT_EQ(shown(dialog, p.x, p.y), strip) << p.x << "," << p.y;
        screen->press_key(id_of(dialog), VK_ESCAPE, 0x1B);
    }});
}

INSTANTIATE_TEST_SUITE_P(Resolutions, NoticeAtDpi, ::testing::Values(96, 192));

TEST_F(NoticeTree, TheButtonsActionEndsTheNoticeAsAClickDoes) {
    bool acted = false;
    const INT_PTR result = run({[&](HWND dialog) {
                                    const HWND button = GetDlgItem(dialog, IDOK);
                                    EXPECT_FALSE(do_action(button, 1));
                                    EXPECT_FALSE(do_action(GetDlgItem(dialog, 1005), 0)); // a label
                                    acted = do_action(button, 0);
                                    EXPECT_TRUE(IsWindow(dialog)) << "the click waits for the program's loop";
                                },
                                [&](HWND) { FAIL() << "the notice did not end"; }});
    EXPECT_TRUE(acted);
    EXPECT_EQ(result, IDOK);
}

// ---- The mapping by class and style, on windows of every kind --------------------------------------

class Mapping : public test::headless {};

// Pictures and strips with no text that take no clicks are decoration, out of the readers'
// tree; and a point finds what lies on top as drawn, whatever the order of the windows.
TEST_F(Mapping, DecorationIsLeftOutAndAPointFindsWhatIsDrawnOnTop) {
    const HWND top = make_top(400, 300, WS_POPUP | WS_VISIBLE);
    struct row {
        DWORD style;
        const char* text;
        bool decoration;
    };
    const row table[] = {
        {0x000E /* SS_BITMAP */, "", true},
        {SS_OWNERDRAW, "", true},
        {SS_ICON, "", true},
        {SS_WHITERECT, "", true},
        {SS_BLACKFRAME, "", true},
        {0x000E, "Company logo", false},
        {0x000E | SS_NOTIFY, "", false},
        {SS_WHITERECT | SS_NOTIFY, "", false},
        {SS_LEFT, "", false},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.style);
        const HWND w = make_child(top, "Static", {10, 10, 110, 40}, WS_VISIBLE | r.style, 0, 7, r.text);
        EXPECT_EQ(is_decoration(w), r.decoration);
        EXPECT_EQ(children_of(top).size(), r.decoration ? 0u : 1u);
        DestroyWindow(w);
    }
    EXPECT_FALSE(is_decoration(top));

    // A picture first, a button beneath a transparent label, the label last: as drawn, the label
    // is over the picture and the button; a second transparent label made before it lies under it.
    const HWND picture = make_child(top, "Static", {0, 0, 200, 200}, WS_VISIBLE | 0x000E, 0, 1, "");
    const HWND under = make_child(top, "Static", {0, 0, 50, 50}, WS_VISIBLE | SS_LEFT, WS_EX_TRANSPARENT, 2, "under");
    const HWND button = make_child(top, "Button", {100, 100, 180, 130}, WS_VISIBLE | BS_PUSHBUTTON, 0, 3, "OK");
    const HWND over = make_child(top, "Static", {0, 0, 150, 150}, WS_VISIBLE | SS_LEFT, WS_EX_TRANSPARENT, 4, "over");
    EXPECT_EQ(children_of(top), (std::vector<HWND>{under, button, over}));
    EXPECT_EQ(child_at(top, 20, 20, coords::window), under); // transparent both: the first is topmost
    EXPECT_EQ(child_at(top, 120, 80, coords::window), over);
    EXPECT_EQ(child_at(top, 120, 120, coords::window), button);  // the button takes the mouse; the label does not
    EXPECT_EQ(child_at(top, 190, 190, coords::window), nullptr); // only the picture
    EXPECT_TRUE(is_decoration(picture));
    DestroyWindow(top);
}

TEST_F(Mapping, RolesNamesAndKeysFollowClassAndStyle) {
    const HWND top = make_top(400, 300, WS_POPUP | WS_VISIBLE);
    struct row {
        const char* cls;
        DWORD style;
        const char* text;
        role r;
        const char* name;
        bool text_interface;
        bool action;
        const char* key;
    };
    const row table[] = {
        {"Static", SS_LEFT, "&Open the file", role::label, "Open the file", true, false, "Alt+O"},
        {"Static", SS_CENTER | SS_NOPREFIX, "Fish & chips", role::label, "Fish & chips", true, false, ""},
        {"Static", SS_LEFT | SS_NOTIFY, "https://example.com/", role::link, "https://example.com/", true, true, ""},
        {"Static", SS_OWNERDRAW, "", role::image, "", false, false, ""},
        {"Static", 0x000E /* SS_BITMAP */, "", role::image, "", false, false, ""},
        {"Static", SS_ICON, "", role::image, "", false, false, ""},
        {"Static", SS_WHITERECT, "", role::panel, "", false, false, ""},
        {"Static", SS_BLACKFRAME, "", role::panel, "", false, false, ""},
        {"Button", BS_PUSHBUTTON, "&Save && close", role::push_button, "Save & close", false, true, "Alt+S"},
        {"Button", BS_DEFPUSHBUTTON, "OK", role::push_button, "OK", false, true, ""},
        {"Static", SS_LEFT, "Caf\xE9 \x80 5", role::label, "Caf\xC3\xA9 \xE2\x82\xAC 5", true, false, ""},
        {"Spy", 0, "custom", role::panel, "custom", false, false, ""},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.text);
        const HWND w = make_child(top, r.cls, {10, 10, 110, 40}, WS_VISIBLE | r.style, 0, 7, r.text);
        EXPECT_EQ(role_of(w), r.r);
        EXPECT_EQ(name_of(w), r.name);
        EXPECT_EQ(has_text(w), r.text_interface);
        EXPECT_EQ(actions_of(w).size(), r.action ? 1u : 0u);
        EXPECT_EQ(key_binding_of(w), r.key);
        EXPECT_EQ(has(states_of(w), state::is_default), r.style == BS_DEFPUSHBUTTON && r.r == role::push_button);
        DestroyWindow(w);
    }
    DestroyWindow(top);

    // Top-level windows: a frame, or a modal dialog by its modal frame; resizable by a sizing border.
    const HWND frame = make_top(200, 100, WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE);
    EXPECT_EQ(role_of(frame), role::frame);
    EXPECT_TRUE(has(states_of(frame), state::resizable));
    EXPECT_FALSE(has(states_of(frame), state::modal));
    const HWND dialog = make_top(200, 100, WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE);
    EXPECT_EQ(role_of(dialog), role::dialog);
    EXPECT_TRUE(has(states_of(dialog), state::modal));
    EXPECT_FALSE(has(states_of(dialog), state::resizable));
    DestroyWindow(dialog);
    DestroyWindow(frame);
}

TEST_F(Mapping, MnemonicMarks) {
    struct row {
        const char* text;
        const char* shown;
        char key;
    };
    const row table[] = {{"&Next >", "Next >", 'N'}, {"a&&b", "a&b", 0}, {"&&&x", "&x", 'X'},
                         {"end&", "end", 0},         {"", "", 0},        {"one &two &three", "one two three", 'T'}};
    for (const row& r : table) {
        EXPECT_EQ(without_mnemonic_marks(r.text), r.shown) << r.text;
        EXPECT_EQ(mnemonic_of(r.text), r.key) << r.text;
    }
}

TEST_F(Mapping, StatesFollowEnablingShowingAndTheParent) {
    const HWND top = make_top(300, 200);
    const HWND button = make_child(top, "Button", {10, 10, 90, 35}, WS_VISIBLE, 0, 1, "Go");
    const auto has_state = [](HWND w, state s) { return has(states_of(w), s); };
    EXPECT_TRUE(has_state(button, state::enabled) && has_state(button, state::sensitive));
    EnableWindow(button, FALSE);
    EXPECT_FALSE(has_state(button, state::enabled) || has_state(button, state::sensitive));
    EnableWindow(button, TRUE);
    EnableWindow(top, FALSE); // a control of a disabled window cannot be used either
    EXPECT_FALSE(has_state(button, state::enabled));
    EXPECT_FALSE(do_action(button, 0));
    EnableWindow(top, TRUE);

    ShowWindow(top, SW_HIDE); // its own style still says visible; it is not on the screen
    EXPECT_TRUE(has_state(button, state::visible));
    EXPECT_FALSE(has_state(button, state::showing));
    EXPECT_EQ(shown_top_levels(), std::vector<HWND>{});
    EXPECT_FALSE(do_action(button, 0));
    ShowWindow(top, SW_SHOW);
    ShowWindow(button, SW_HIDE);
    EXPECT_FALSE(has_state(button, state::visible) || has_state(button, state::showing));
    ShowWindow(button, SW_SHOW);

    SendMessage(button, BM_SETSTATE, TRUE, 0);
    EXPECT_TRUE(has_state(button, state::pressed));
    SendMessage(button, BM_SETSTATE, FALSE, 0);
    EXPECT_TRUE(grab_focus(button));
    EXPECT_TRUE(has_state(button, state::focused));
    EXPECT_FALSE(grab_focus(top));
    EXPECT_FALSE(states_of(reinterpret_cast<HWND>(0x1234)).any());
    EXPECT_FALSE(extents_of(reinterpret_cast<HWND>(0x1234), coords::screen).has_value());
    DestroyWindow(top);
}

TEST_F(Mapping, WhatTheKeyboardReachesIsFocusableAndSaysWhenItHasTheFocus) {
    const HWND top = make_top(300, 200);
    const struct {
        const char* name;
        const char* cls;
        DWORD style;
        bool focusable;
    } cases[] = {
        {"a push button", "Button", 0, true},
        {"a link made a tab stop", "Static", SS_NOTIFY | WS_TABSTOP, true},
        {"a label made a tab stop", "Static", WS_TABSTOP, true},
        {"a link that is no tab stop", "Static", SS_NOTIFY, false},
        {"a label", "Static", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND w = make_child(top, c.cls, {10, 10, 210, 40}, WS_VISIBLE | c.style, 0, 30, "x");
        EXPECT_EQ(has(states_of(w), state::focusable), c.focusable);
        EXPECT_FALSE(has(states_of(w), state::focused));
        EXPECT_EQ(grab_focus(w), c.focusable);
        EXPECT_EQ(GetFocus() == w, c.focusable);
        EXPECT_EQ(has(states_of(w), state::focused), c.focusable);
        SetFocus(nullptr);
        DestroyWindow(w);
    }
    // The window that holds them is no control the keyboard moves to.
    SetFocus(top);
    EXPECT_FALSE(has(states_of(top), state::focusable));
    DestroyWindow(top);
}

TEST_F(Mapping, ActionsAreTheMessagesOfAClick) {
    const HWND top = make_top(300, 200);
    const HWND button = make_child(top, "Button", {10, 10, 90, 35}, WS_VISIBLE, 0, 21, "Go");
    const HWND link = make_child(top, "Static", {10, 50, 210, 70}, WS_VISIBLE | SS_NOTIFY, 0, 22, "a link");
    const HWND label = make_child(top, "Static", {10, 80, 210, 100}, WS_VISIBLE, 0, 23, "a label");
    pump();
    test::spy::log().clear();
    EXPECT_TRUE(do_action(button, 0));
    EXPECT_TRUE(do_action(link, 0));
    EXPECT_FALSE(do_action(label, 0));
    EXPECT_TRUE(test::spy::log().empty()) << "nothing happens before the program's loop runs";
    pump();
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    for (const test::logged& l : test::spy::log())
        if (l.hwnd == top && l.message == WM_COMMAND) commands.push_back({l.wparam, l.lparam});
    EXPECT_EQ(commands,
              (std::vector<std::pair<WPARAM, LPARAM>>{{MAKEWPARAM(21, BN_CLICKED), reinterpret_cast<LPARAM>(button)},
                                                      {MAKEWPARAM(22, STN_CLICKED), reinterpret_cast<LPARAM>(link)}}));
    DestroyWindow(top);
}

// ---- The window manager's window events, which the bridge hears ---------------------------------------

struct heard {
    DWORD event;
    HWND hwnd;
    bool operator==(const heard&) const = default;
};
std::vector<heard>& events_heard() {
    static std::vector<heard> list;
    return list;
}
void listen(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG, LONG, DWORD, DWORD) {
    events_heard().push_back({event, hwnd});
}

TEST_F(Mapping, WindowEventsReachAHookInTheOrderTheyHappen) {
    EXPECT_EQ(SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, listen, 0, 0, 0), nullptr) << "only in context";
    EXPECT_EQ(SetWinEventHook(EVENT_MAX, EVENT_MIN, nullptr, listen, 0, 0, WINEVENT_INCONTEXT), nullptr);
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, listen, 0, 0, WINEVENT_INCONTEXT);
    ASSERT_NE(hook, nullptr);
    events_heard().clear();
    const HWND top = make_top(300, 200);
    const HWND button = make_child(top, "Button", {10, 10, 90, 35}, WS_VISIBLE, 0, 1, "Go");
    SetFocus(button);
    SetWindowText(button, "Stop");
    EnableWindow(button, FALSE);
    EnableWindow(button, FALSE); // no change, no event
    screen->inject({display::event::type::focus_out, id_of(top)});
    screen->inject({display::event::type::focus_in, id_of(top)});
    pump();
    DestroyWindow(top);
    EXPECT_EQ(events_heard(), (std::vector<heard>{{EVENT_OBJECT_CREATE, top},
                                                  {EVENT_OBJECT_SHOW, top},
                                                  {EVENT_OBJECT_CREATE, button},
                                                  {EVENT_OBJECT_SHOW, button},
                                                  {EVENT_OBJECT_FOCUS, button},
                                                  {EVENT_OBJECT_NAMECHANGE, button},
                                                  {EVENT_OBJECT_STATECHANGE, button},
                                                  {EVENT_SYSTEM_FOREGROUND, nullptr},
                                                  {EVENT_SYSTEM_FOREGROUND, top},
                                                  {EVENT_OBJECT_FOCUS, button},
                                                  {EVENT_OBJECT_HIDE, top},
                                                  {EVENT_OBJECT_DESTROY, top},
                                                  {EVENT_OBJECT_DESTROY, button}}));
    EXPECT_TRUE(UnhookWinEvent(hook));
    EXPECT_FALSE(UnhookWinEvent(hook));
    events_heard().clear();
    DestroyWindow(make_top(10, 10));
    EXPECT_TRUE(events_heard().empty());
}

// ---- A turned label ---------------------------------------------------------------------------------

// The styled label turned draws its text as one run from its centre at the font's angle; a reader
// is told each character's turned box, the character under the mouse inside its turned cell (at
// an oblique angle the boxes of neighbours overlap), one line, and the label's own extents. Black
// on white, so that the ink is every pixel that is not white.
class TurnedLabel : public test::headless, public ::testing::WithParamInterface<int> {};

TEST_P(TurnedLabel, EachCharacterIsWhereItsGlyphIsDrawn) {
    const int angle = GetParam();
    const HWND top = make_top(260, 240);
    const RECT at{30, 20, 230, 220};
    const HWND hwnd = make_child(top, "Static", at, WS_VISIBLE | SS_LEFT, 0, 1, "Turned Wy");
    CStyledLabel label;
    ASSERT_TRUE(label.SubclassWindow(hwnd));
    label.SetFaceName("MS Sans Serif", DEFAULT_CHARSET)
        .SetPointSize(14)
        .SetBold(TRUE)
        .SetFill(RGB(255, 255, 255), 0, FALSE)
        .SetForeColor(RGB(0, 0, 0))
        .SetRotation(angle, TRUE);
    pump();
    const auto inked = [&](int x, int y) {
        return x >= at.left && x < at.right && y >= at.top && y < at.bottom && shown(top, x, y) != RGB(255, 255, 255);
    };

    const auto g = text_geometry_of(hwnd);
    ASSERT_TRUE(g);
    const text_view text(text_of(hwnd));
    ASSERT_EQ(text.length(), 9);
    ASSERT_EQ(g->cells.size(), 9u);
    EXPECT_EQ(g->line_ends, std::vector<std::int32_t>{9});
    EXPECT_FALSE(has(states_of(hwnd), state::multi_line));
    // Every glyph has ink in its box, and the mouse at the box's centre finds that character.
    for (std::int32_t k = 0; k < text.length(); ++k) {
        SCOPED_TRACE(k);
        const extents box = range_box(hwnd, *g, k, k + 1, coords::window);
        EXPECT_GT(box.width, 0);
        EXPECT_GT(box.height, 0);
        if (text.at(k) != ' ') {
            bool ink = false;
            for (int y = box.y; y < box.y + box.height && !ink; ++y)
                for (int x = box.x; x < box.x + box.width && !ink; ++x) ink = inked(x, y);
            EXPECT_TRUE(ink);
        }
        EXPECT_EQ(offset_at(hwnd, *g, box.x + box.width / 2, box.y + box.height / 2, coords::window), k);
    }
    // All the ink lies in the boxes of the characters, which lie in the label's extents.
    const extents all = range_box(hwnd, *g, 0, text.length(), coords::window);
    const extents own = extents_of(hwnd, coords::window).value();
    EXPECT_EQ(own, (extents{at.left, at.top, at.right - at.left, at.bottom - at.top}));
    EXPECT_GE(all.x, own.x);
    EXPECT_GE(all.y, own.y);
    EXPECT_LE(all.x + all.width, own.x + own.width);
    EXPECT_LE(all.y + all.height, own.y + own.height);
    int stray = 0;
    for (int y = at.top; y < at.bottom; ++y)
        for (int x = at.left; x < at.right; ++x) {
            if (!inked(x, y)) continue;
            bool in_a_box = false;
            for (std::int32_t k = 0; k < text.length() && !in_a_box; ++k) {
                const extents b = range_box(hwnd, *g, k, k + 1, coords::window);
                in_a_box = x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
            }
            if (!in_a_box) ++stray;
        }
    EXPECT_EQ(stray, 0);
    // Off the text, no character.
    EXPECT_EQ(offset_at(hwnd, *g, at.left + 2, at.top + 2, coords::window), -1);
    DestroyWindow(top);
}

INSTANTIATE_TEST_SUITE_P(Angles, TurnedLabel, ::testing::Values(0, 90, 180, 270, 30));

} // namespace
