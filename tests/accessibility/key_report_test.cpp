// What the registry is told of a key: readers know their command keys by the key symbol's name
// and hear typed text as text, so a key that types a character is told by it and any other key
// by its name.
#include "platform/accessibility/key_forwarding.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

using accessibility::report_of;
using display::event;

TEST(KeyReport, KeysAreToldByTheirTextOrTheirSymbolsName) {
    struct key_case {
        std::uint32_t keysym;
        const char* text;
        bool is_text;
    } cases[] = {
        {XKB_KEY_KP_Enter, "KP_Enter", false},
        {XKB_KEY_Return, "Return", false},
        {XKB_KEY_Insert, "Insert", false},
        {XKB_KEY_Escape, "Escape", false},
        {XKB_KEY_Tab, "Tab", false},
        {XKB_KEY_BackSpace, "BackSpace", false},
        {XKB_KEY_Delete, "Delete", false},
        {XKB_KEY_KP_Up, "KP_Up", false},
        {XKB_KEY_a, "a", true},
        {XKB_KEY_N, "N", true},
        {XKB_KEY_KP_Subtract, "-", true},
        {XKB_KEY_space, " ", true},
        {XKB_KEY_eacute, "\xC3\xA9", true},
        {XKB_KEY_Cyrillic_ze, "\xD0\xB7", true},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.text);
        event e{event::type::key_down, 1};
        e.keysym = c.keysym;
        const auto k = report_of(e);
        EXPECT_EQ(k.text, c.text);
        EXPECT_EQ(k.is_text, c.is_text);
        EXPECT_EQ(k.keysym, static_cast<std::int32_t>(c.keysym));
    }
}

TEST(KeyReport, CarriesTheDisplaysCodeStateAndTimeAndTellsReleases) {
    event e{event::type::key_up, 1};
    e.keysym = XKB_KEY_KP_Enter;
    e.key_code = 104;
    e.key_state = 0x11; // Shift and NumLock
    e.time = 0xFFFFFFF0u;
    const auto k = report_of(e);
    EXPECT_EQ(k.type, 1u);
    EXPECT_EQ(k.key_code, 104);
    EXPECT_EQ(k.modifiers, 0x11);
    // The protocol's time is signed; the desktop's wraps, and is passed on bit for bit.
    EXPECT_EQ(static_cast<std::uint32_t>(k.time), 0xFFFFFFF0u);
    e.kind = event::type::key_down;
    EXPECT_EQ(report_of(e).type, 0u);
}

} // namespace
