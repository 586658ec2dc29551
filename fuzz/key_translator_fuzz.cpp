// Fuzz target for key translation: real keymaps compiled from the system's XKB data, one or two
// layouts with or without options, and any sequence of key codes, core modifier and group
// states, presses and releases. Each event translates to a known virtual key and a scan code
// that fits lParam, or to nothing, types nothing on release, and translates the same whatever
// came before it.
//
// Input: one byte choosing the keymap (bits 0-2 the first layout, bits 3-5 the second or none,
// bits 6-7 the options), then four bytes per event: key code, core state (little-endian), and
// bit 0 of the last byte for a press.
#include "fuzz/check.h"
#include "platform/display/key_translator.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

using display::key_info;
using display::key_translator;

namespace {

constexpr const char* layouts[] = {"us", "de", "fr", "ru", "gr", "il", "us(dvorak)", "jp"};
constexpr const char* options[] = {"", "grp:alt_shift_toggle", "lv3:ralt_switch,compose:rctrl",
                                   "caps:ctrl_modifier,altwin:swap_alt_win"};

struct context_unref {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};

// Compiling a keymap takes far longer than translating thousands of keys, so each is made once.
key_translator* translator_for(std::uint8_t choice) {
    static std::unique_ptr<xkb_context, context_unref> context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    static std::map<std::uint8_t, std::unique_ptr<key_translator>> made;
    auto [it, fresh] = made.try_emplace(choice);
    if (!fresh || !context) return it->second.get();
    std::string layout = layouts[choice & 7];
    std::string variant;
    if (const std::size_t paren = layout.find('('); paren != std::string::npos) {
        variant = layout.substr(paren + 1, layout.size() - paren - 2);
        layout.resize(paren);
    }
    if (const unsigned second = choice >> 3 & 7; second != 0) {
        std::string other = layouts[second - 1];
        std::string other_variant;
        if (const std::size_t paren = other.find('('); paren != std::string::npos) {
            other_variant = other.substr(paren + 1, other.size() - paren - 2);
            other.resize(paren);
        }
        layout += "," + other;
        variant += "," + other_variant;
    }
    const xkb_rule_names names{"evdev", "pc105", layout.c_str(), variant.c_str(), options[choice >> 6]};
    if (xkb_keymap* keymap = xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
        it->second = std::make_unique<key_translator>(keymap);
        xkb_keymap_unref(keymap);
    }
    return it->second.get();
}

bool same(const std::optional<key_info>& a, const std::optional<key_info>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->virtual_key == b->virtual_key && a->scan == b->scan && a->character == b->character &&
                  a->modifiers == b->modifiers);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    key_translator* t = translator_for(data[0]);
    if (t == nullptr) return 0;
    struct translated {
        xkb_keycode_t code;
        std::uint16_t state;
        bool down;
        std::optional<key_info> key;
    };
    std::vector<translated> events;
    for (std::size_t at = 1; at + 4 <= size; at += 4) {
        translated e{
            data[at], static_cast<std::uint16_t>(data[at + 1] | data[at + 2] << 8), (data[at + 3] & 1) != 0, {}};
        e.key = t->translate(e.code, e.state, e.down);
        FUZZ_CHECK(!e.key || (e.key->virtual_key > 0 && e.key->virtual_key < 0xFF));
        FUZZ_CHECK(!e.key || e.down || e.key->character == 0);
        // A scan code fits lParam's eight bits, and only a key with one is extended.
        FUZZ_CHECK(!e.key || (e.key->scan.code < 0x80 && (e.key->scan.code != 0 || !e.key->scan.extended)));
        events.push_back(e);
    }
    // The translator keeps nothing of one event for the next: backwards, each comes out the same.
    for (auto e = events.rbegin(); e != events.rend(); ++e)
        FUZZ_CHECK(same(t->translate(e->code, e->state, e->down), e->key));
    return 0;
}
