#include "platform/display/key_translator.h"

#include "platform/display/virtual_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace display {

key_translator::key_translator(xkb_keymap* keymap)
    : keymap_(xkb_keymap_ref(keymap)), state_(xkb_state_new(keymap)), own_state_(xkb_state_new(keymap)),
      shift_(xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT)),
      control_(xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL)),
      alt_(xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT)) {}

key_translator::~key_translator() {
    xkb_state_unref(own_state_);
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
}

modifier key_translator::modifiers_of(xkb_state* s) const {
    auto active = [&](xkb_mod_index_t i) {
        return i != XKB_MOD_INVALID && xkb_state_mod_index_is_active(s, i, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    modifier m = modifier::none;
    if (active(shift_)) m = m | modifier::shift;
    if (active(control_)) m = m | modifier::control;
    if (active(alt_)) m = m | modifier::alt;
    return m;
}

std::optional<key_info> key_translator::translate(xkb_keycode_t code, std::uint16_t core_state, bool down) {
    // The event carries the effective state; putting it all in "depressed" reproduces it.
    const xkb_layout_index_t group = (core_state >> 13) & 0x3;
    xkb_state_update_mask(state_, core_state & 0xFF, 0, 0, 0, 0, group);

    // The virtual key names the key, not what it types with Shift: the active layout's first
    // level, else another layout's (a Cyrillic layout's letter keys keep their Latin codes).
    unsigned vk = 0;
    const xkb_layout_index_t active = xkb_state_key_get_layout(state_, code);
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_, code);
    for (xkb_layout_index_t i = 0; i <= layouts && vk == 0; ++i) {
        const xkb_layout_index_t layout = i == 0 ? active : i - 1;
        if (layout == XKB_LAYOUT_INVALID || (i > 0 && layout == active)) continue;
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap_, code, layout, 0, &syms) > 0) vk = virtual_key_of(syms[0]);
    }
    if (vk == 0) return std::nullopt;

    key_info k;
    k.virtual_key = vk;
    k.keysym = xkb_state_key_get_one_sym(state_, code);
    // The key's position, not what it types, names its scan code: a layout moves characters
    // between keys, never the keys.
    if (const char* position = xkb_keymap_key_get_name(keymap_, code))
        k.scan = scan_code_at(position).value_or(scan_code{});
    if (down) {
        char32_t c = xkb_state_key_get_utf32(state_, code);
        // Shift+Tab is its own keysym, which types nothing; on the platform it still types a tab.
        if (c == 0 && xkb_state_key_get_one_sym(state_, code) == XKB_KEY_ISO_Left_Tab) c = U'\t';
        k.character = windows_1252_of(c);
    }

    modifier held = modifiers_of(state_);
    // What this key itself sets, found on a state where nothing else is held.
    xkb_state_update_mask(own_state_, 0, 0, 0, 0, 0, 0);
    xkb_state_update_key(own_state_, code, XKB_KEY_DOWN);
    const modifier own = modifiers_of(own_state_);
    xkb_state_update_key(own_state_, code, XKB_KEY_UP);
    const auto bits = static_cast<std::uint8_t>(held);
    const auto own_bits = static_cast<std::uint8_t>(own);
    k.modifiers = static_cast<modifier>(down ? (bits | own_bits) : (bits & ~own_bits));
    return k;
}

} // namespace display
