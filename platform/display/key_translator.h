// Turns a key event (key code and the modifier state the display reported with it) into what the
// window manager wants: the key's virtual key and scan code, the character it types, and the
// modifiers held. X11 and Wayland both hand over XKB keymaps and evdev key codes, so both
// displays translate keys here.
// It works on any xkbcommon keymap, so tests can build one from names without a server.
#pragma once

#include "platform/display/backend.h"
#include "platform/display/scan_codes.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <optional>

namespace display {

struct key_info {
    unsigned virtual_key = 0;
    scan_code scan;           // by the key's position; 0 for a key the PC keyboard does not have
    char character = 0;       // Windows-1252; 0 for none, and always 0 on release
    std::uint32_t keysym = 0; // what the key produces in the event's state
    modifier modifiers = modifier::none;
};

// The real modifiers (the low eight) and the group (two bits) as an X key event carries them;
// a Wayland compositor reports the same masks of the same keymap, unpacked.
constexpr std::uint16_t core_state_of(std::uint32_t effective_mods, std::uint32_t group) {
    return static_cast<std::uint16_t>((effective_mods & 0xFF) | ((group & 0x3) << 13));
}

class key_translator {
public:
    explicit key_translator(xkb_keymap* keymap); // takes its own reference
    ~key_translator();
    key_translator(const key_translator&) = delete;
    key_translator& operator=(const key_translator&) = delete;

    // `core_state` is packed as the state field of an X key event (core_state_of): the modifiers
    // and group in effect before this key. The reported modifiers are those in effect after it, so that Alt's own
    // press already counts as Alt held. Nothing for keys the platform has no code for.
    std::optional<key_info> translate(xkb_keycode_t code, std::uint16_t core_state, bool down);
    xkb_keymap* keymap() const { return keymap_; }

private:
    modifier modifiers_of(xkb_state* s) const;

    xkb_keymap* keymap_;
    xkb_state* state_;     // set from each event's own state
    xkb_state* own_state_; // what a key does with nothing else held
    xkb_mod_index_t shift_, control_, alt_;
};

} // namespace display
