// Keys from the display as key messages and typed characters: lParam laid out as the platform
// lays it out (repeat count, scan code, extended key, Alt, previous state, transition), and the
// character a key types reaching WM_CHAR by way of TranslateMessage, for the messages the queue
// delivered and their copies, and for none the program made up.
#include "tests/support/headless.h"

#include "platform/user/key_listener.h"

namespace {

using display::modifier;
using test::logged;
using test::spy;

struct key_bits {
    unsigned repeat, scan;
    bool extended, alt, was_down, released;
    bool operator==(const key_bits&) const = default;
};
std::ostream& operator<<(std::ostream& o, const key_bits& k) {
    return o << "repeat " << k.repeat << ", scan 0x" << std::hex << k.scan << std::dec
             << (k.extended ? ", extended" : "") << (k.alt ? ", Alt" : "") << (k.was_down ? ", was down" : "")
             << (k.released ? ", released" : "");
}
key_bits bits_of(LPARAM l) {
    const auto v = static_cast<std::uint32_t>(l);
    return {v & 0xFFFF,         (v >> 16) & 0xFF,   (v >> 24 & 1) != 0,
            (v >> 29 & 1) != 0, (v >> 30 & 1) != 0, (v >> 31 & 1) != 0};
}

class TypedCharacters : public test::headless {
protected:
    HWND focus_window() {
        top = make_top(100, 100);
        HWND a = make_child(top, "Spy", {0, 0, 10, 10});
        SetFocus(a);
        pump();
        spy::log().clear();
        return a;
    }
    void TearDown() override {
        DestroyWindow(top);
        headless::TearDown();
    }
    HWND top = nullptr;
};

TEST_F(TypedCharacters, KeysFromTheDisplayCarryTheirScanCodesAndTypeTheirCharacters) {
    struct key_case {
        const char* what;
        unsigned vk;
        char typed;
        modifier held;
        UINT down, up, character; // character: 0 for none
        key_bits down_bits;
    } cases[] = {
        {"a letter", 'A', 'a', modifier::none, WM_KEYDOWN, WM_KEYUP, WM_CHAR, {1, 0x1E, false, false, false, false}},
        {"Enter",
         VK_RETURN,
         '\r',
         modifier::none,
         WM_KEYDOWN,
         WM_KEYUP,
         WM_CHAR,
         {1, 0x1C, false, false, false, false}},
        {"an arrow, an extended key",
         VK_UP,
         0,
         modifier::none,
         WM_KEYDOWN,
         WM_KEYUP,
         0,
         {1, 0x48, true, false, false, false}},
        {"Alt+N",
         'N',
         'n',
         modifier::alt,
         WM_SYSKEYDOWN,
         WM_SYSKEYUP,
         WM_SYSCHAR,
         {1, 0x31, false, true, false, false}},
        {"Ctrl+A types a control character",
         'A',
         0x01,
         modifier::control,
         WM_KEYDOWN,
         WM_KEYUP,
         WM_CHAR,
         {1, 0x1E, false, false, false, false}},
        {"F1 types nothing", VK_F1, 0, modifier::none, WM_KEYDOWN, WM_KEYUP, 0, {1, 0x3B, false, false, false, false}},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND a = focus_window();
        screen->press_key(id_of(top), c.vk, c.typed, c.held);
        pump();
        std::vector<logged> keys;
        for (const logged& l : spy::log())
            if (l.hwnd == a && l.message >= WM_KEYDOWN && l.message <= WM_SYSCHAR) keys.push_back(l);
        const std::vector<UINT> expected =
            c.character != 0 ? std::vector<UINT>{c.down, c.character, c.up} : std::vector<UINT>{c.down, c.up};
        ASSERT_EQ(spy::messages(a, {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR}), expected);
        EXPECT_EQ(keys.front().wparam, c.vk);
        EXPECT_EQ(bits_of(keys.front().lparam), c.down_bits);
        key_bits up = c.down_bits;
        up.was_down = up.released = true;
        EXPECT_EQ(bits_of(keys.back().lparam), up);
        if (c.character != 0) {
            // A character message says where it came from as its key message does.
            EXPECT_EQ(keys[1].wparam, static_cast<WPARAM>(static_cast<unsigned char>(c.typed)));
            EXPECT_EQ(keys[1].lparam, keys[0].lparam);
        }
        DestroyWindow(top);
        top = nullptr;
    }
}

// A program may take several messages before it translates one, translate a copy, or send
// TranslateMessage a key message it made itself.
TEST_F(TypedCharacters, TranslateMessageFindsWhatTheQueuedKeyTypedAndTypesNothingForAMadeUpOne) {
    HWND a = focus_window();
    screen->press_key(id_of(top), 'A', 'a');
    screen->press_key(id_of(top), 'A', 'A', modifier::shift);
    MSG first{}, second{};
    ASSERT_TRUE(PeekMessage(&first, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&second, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    const MSG copy = first;
    EXPECT_TRUE(TranslateMessage(&copy));
    EXPECT_TRUE(TranslateMessage(&second));
    MSG made_up{a, WM_KEYDOWN, 'A', first.lParam, first.time + 1, {}};
    EXPECT_TRUE(TranslateMessage(&made_up));
    // One that would type 'a' if lParam's scan-code bits were read as a character.
    made_up = {a, WM_KEYDOWN, 'A', 1 | 'a' << 16, 0, {}};
    EXPECT_TRUE(TranslateMessage(&made_up));
    EXPECT_FALSE(TranslateMessage(nullptr));
    MSG other{a, WM_LBUTTONDOWN, 0, 0, 0, {}};
    EXPECT_FALSE(TranslateMessage(&other));

    std::string typed;
    MSG m;
    while (PeekMessage(&m, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE)) typed += static_cast<char>(m.wParam);
    EXPECT_EQ(typed, "aA");
}

// A key listener (a screen reader's bridge) hears each press and release before the window
// manager acts on it, and a key it keeps never reaches the program.
TEST_F(TypedCharacters, AKeyListenerHearsEveryKeyFirstAndWhatItKeepsNeverReachesTheProgram) {
    HWND a = focus_window();
    std::vector<std::pair<display::event::type, unsigned>> heard;
    user::set_key_listener([&](const display::event& e) {
        heard.emplace_back(e.kind, e.virtual_key);
        return e.virtual_key == VK_F1;
    });
    screen->press_key(id_of(top), 'A', 'a');
    pump();
    screen->press_key(id_of(top), VK_F1);
    pump();
    user::set_key_listener(nullptr);
    screen->press_key(id_of(top), VK_F1);
    pump();

    using type = display::event::type;
    EXPECT_EQ(heard, (std::vector<std::pair<type, unsigned>>{
                         {type::key_down, 'A'}, {type::key_up, 'A'}, {type::key_down, VK_F1}, {type::key_up, VK_F1}}));
    // 'A' went through; the kept F1 did not; F1 with no listener did.
    EXPECT_EQ(spy::messages(a, {WM_KEYDOWN, WM_KEYUP, WM_CHAR}),
              (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}));
    std::vector<WPARAM> keys;
    for (const logged& l : spy::log())
        if (l.hwnd == a && l.message == WM_KEYDOWN) keys.push_back(l.wparam);
    EXPECT_EQ(keys, (std::vector<WPARAM>{'A', VK_F1}));
}

} // namespace
