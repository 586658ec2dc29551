// Key translation on real keymaps compiled from the system's XKB data, as the server would
// hand them over: which virtual key, scan code, character and modifiers each key event becomes.
#include "platform/display/key_translator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using display::key_translator;
using display::modifier;

// Core protocol state bits of a key event.
constexpr std::uint16_t shift = 1, lock = 2, control = 4, mod1 = 8, mod5 = 0x80;
constexpr std::uint16_t second_group = 1 << 13;

// Evdev key codes (as the X server numbers them: Linux input code + 8).
constexpr xkb_keycode_t key_esc = 9, key_1 = 10, key_tab = 23, key_q = 24, key_e = 26, key_y = 29, key_return = 36,
                        key_a = 38, key_alt_l = 64, key_space = 65, key_f1 = 67, key_f4 = 70, key_z = 52, key_n = 57,
                        key_kp_enter = 104, key_up = 111, key_shift_l = 50, key_menu_less = 94;

struct keymap_fixture {
    explicit keymap_fixture(const char* layout, const char* variant = "") {
        ctx.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
        const xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
        xkb_keymap* map = xkb_keymap_new_from_names(ctx.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (map != nullptr) {
            translator = std::make_unique<key_translator>(map);
            xkb_keymap_unref(map);
        }
    }
    struct ctx_unref {
        void operator()(xkb_context* c) const { xkb_context_unref(c); }
    };
    std::unique_ptr<xkb_context, ctx_unref> ctx;
    std::unique_ptr<key_translator> translator;
};

struct key_case {
    const char* what;
    xkb_keycode_t code;
    std::uint16_t state;
    bool down;
    unsigned vk;
    char character;
    modifier modifiers;
};

void check(key_translator& t, const key_case& c) {
    SCOPED_TRACE(c.what);
    auto k = t.translate(c.code, c.state, c.down);
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->virtual_key, c.vk);
    EXPECT_EQ(static_cast<unsigned char>(k->character), static_cast<unsigned char>(c.character));
    EXPECT_EQ(static_cast<int>(k->modifiers), static_cast<int>(c.modifiers));
}

TEST(KeyTranslation, UsLayoutGivesTheKeysTheDialogManagerWaitsFor) {
    keymap_fixture us("us");
    ASSERT_TRUE(us.translator) << "the system's XKB data cannot build a US keymap";
    const modifier none = modifier::none;
    const key_case cases[] = {
        {"Enter types a carriage return", key_return, 0, true, 0x0D, '\r', none},
        {"keypad Enter is Enter", key_kp_enter, 0, true, 0x0D, '\r', none},
        {"Escape", key_esc, 0, true, 0x1B, 0x1B, none},
        {"Tab", key_tab, 0, true, 0x09, '\t', none},
        {"Shift+Tab keeps the Tab key", key_tab, shift, true, 0x09, '\t', modifier::shift},
        {"F1 types nothing", key_f1, 0, true, 0x70, 0, none},
        {"space", key_space, 0, true, 0x20, ' ', none},
        {"N types n", key_n, 0, true, 'N', 'n', none},
        {"Shift+N types N", key_n, shift, true, 'N', 'N', modifier::shift},
        {"Caps Lock types N", key_n, lock, true, 'N', 'N', none},
        {"Alt+N is N with Alt, typing n", key_n, mod1, true, 'N', 'n', modifier::alt},
        {"Alt+F4", key_f4, mod1, true, 0x73, 0, modifier::alt},
        {"Ctrl+A types the control character", key_a, control, true, 'A', 0x01, modifier::control},
        {"Shift+1 keeps the key's digit", key_1, shift, true, '1', '!', modifier::shift},
        {"an arrow", key_up, 0, true, 0x26, 0, none},
        {"a release types nothing", key_n, 0, false, 'N', 0, none},
        {"Alt's own press already holds Alt", key_alt_l, 0, true, 0x12, 0, modifier::alt},
        {"Alt's release lets it go", key_alt_l, mod1, false, 0x12, 0, none},
        {"Shift's own press holds Shift", key_shift_l, 0, true, 0x10, 0, modifier::shift},
        {"a key released while Alt is held", key_n, mod1, false, 'N', 0, modifier::alt},
    };
    for (const key_case& c : cases) check(*us.translator, c);
}

TEST(KeyTranslation, OtherLayoutsKeepTheirOwnKeysAndCharacters) {
    keymap_fixture de("de");
    ASSERT_TRUE(de.translator);
    const key_case german[] = {
        // The German layout swaps Y and Z: the virtual key follows the layout, as the user sees it.
        {"German Z key", key_y, 0, true, 'Z', 'z', modifier::none},
        {"German Y key", key_z, 0, true, 'Y', 'y', modifier::none},
        // AltGr+E is the euro sign, 0x80 in Windows-1252.
        {"AltGr+E types the euro sign", key_e, mod5, true, 'E', static_cast<char>(0x80), modifier::none},
        {"AltGr+Q types @", key_q, mod5, true, 'Q', '@', modifier::none},
        {"the key beside Shift types <", key_menu_less, 0, true, 0xE2, '<', modifier::none},
    };
    for (const key_case& c : german) check(*de.translator, c);

    // A Latin layout plus a Cyrillic one, the Cyrillic active: the letter keys keep their Latin
    // virtual keys and type nothing Windows-1252 can hold.
    keymap_fixture us_ru("us,ru");
    ASSERT_TRUE(us_ru.translator);
    check(*us_ru.translator, {"Cyrillic N key", key_n, second_group, true, 'N', 0, modifier::none});
    check(*us_ru.translator, {"Cyrillic layout, Enter", key_return, second_group, true, 0x0D, '\r', modifier::none});
}

// A key's scan code is where it is, whatever it types: the first key of the home row is 0x1E on
// every layout, and the keypad's keys keep theirs when Num Lock is off and they move the cursor.
TEST(KeyTranslation, ScanCodesFollowTheKeysPositionNotTheLayout) {
    constexpr xkb_keycode_t key_kp_7 = 79, key_control_r = 105, key_home = 110;
    struct scan_case {
        const char* what;
        const char* layout;
        xkb_keycode_t code;
        std::uint16_t state;
        unsigned vk;
        display::scan_code scan;
    } cases[] = {
        {"US A", "us", key_a, 0, 'A', {0x1E}},
        {"French Q, where the US A is", "fr", key_a, 0, 'Q', {0x1E}},
        {"German Z, where the US Y is", "de", key_y, 0, 'Z', {0x15}},
        {"Enter", "us", key_return, 0, 0x0D, {0x1C}},
        {"keypad Enter is extended", "us", key_kp_enter, 0, 0x0D, {0x1C, true}},
        {"the right Ctrl is extended", "us", key_control_r, 0, 0x11, {0x1D, true}},
        {"Home is extended", "us", key_home, 0, 0x24, {0x47, true}},
        {"keypad 7 without Num Lock moves Home but is not extended", "us", key_kp_7, 0, 0x24, {0x47}},
        {"an arrow", "us", key_up, 0, 0x26, {0x48, true}},
        {"Escape, Cyrillic active", "us,ru", key_esc, second_group, 0x1B, {0x01}},
        {"the key beside Shift", "de", key_menu_less, 0, 0xE2, {0x56}},
    };
    for (const scan_case& c : cases) {
        SCOPED_TRACE(c.what);
        keymap_fixture map(c.layout);
        ASSERT_TRUE(map.translator);
        for (const bool down : {true, false}) {
            auto k = map.translator->translate(c.code, c.state, down);
            ASSERT_TRUE(k.has_value());
            EXPECT_EQ(k->virtual_key, c.vk);
            EXPECT_EQ(k->scan.code, c.scan.code);
            EXPECT_EQ(k->scan.extended, c.scan.extended);
        }
    }
}

TEST(KeyTranslation, KeysWithoutAVirtualKeyAreNotReported) {
    keymap_fixture us("us");
    ASSERT_TRUE(us.translator);
    constexpr xkb_keycode_t unused_code = 8; // below the first evdev key
    EXPECT_FALSE(us.translator->translate(unused_code, 0, true).has_value());
}

} // namespace
