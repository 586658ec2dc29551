// Turns a key event (key code and the modifier state the server reported with it) into what the
// window manager wants: the key's virtual key and scan code, the character it types, and the
// modifiers held.
// It works on any xkbcommon keymap, so tests can build one from names without a server.
#pragma once

#include "platform/display/backend.h"
#include "platform/display/scan_codes.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <optional>

namespace display::x11 {

struct key_info {
    unsigned virtual_key = 0;
    scan_code scan;           // by the key's position; 0 for a key the PC keyboard does not have
    char character = 0;       // Windows-1252; 0 for none, and always 0 on release
    std::uint32_t keysym = 0; // what the key produces in the event's state
    modifier modifiers = modifier::none;
};

class key_translator {
public:
    explicit key_translator(xkb_keymap* keymap); // takes its own reference
    ~key_translator();
    key_translator(const key_translator&) = delete;
    key_translator& operator=(const key_translator&) = delete;

    // `core_state` is the state field of the X key event: the modifiers and group in effect
    // before this key. The reported modifiers are those in effect after it, so that Alt's own
    // press already counts as Alt held. Nothing for keys the platform has no code for.
    std::optional<key_info> translate(xkb_keycode_t code, std::uint16_t core_state, bool down);

private:
    modifier modifiers_of(xkb_state* s) const;

    xkb_keymap* keymap_;
    xkb_state* state_;     // set from each event's own state
    xkb_state* own_state_; // what a key does with nothing else held
    xkb_mod_index_t shift_, control_, alt_;
};

} // namespace display::x11
