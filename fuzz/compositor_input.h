// What the Wayland fuzz targets share: reading a compositor's values from the input, and the
// keymap a real compositor would send (the US layout, as text), made once.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzz {

// The input, read a value at a time; past its end every value is 0.
struct reader {
    const std::uint8_t* data;
    std::size_t left;
    bool empty() const { return left == 0; }
    std::uint8_t byte() {
        if (left == 0) return 0;
        --left;
        return *data++;
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    // A number a compositor might send: mostly the edges where faults live, else any.
    std::uint32_t value() {
        switch (byte() % 8) {
        case 0: return 0;
        case 1: return 1;
        case 2: return static_cast<std::uint32_t>(-1);
        case 3: return 0x80000000u;
        case 4: return 0x7fffffffu;
        case 5: return 100000;
        case 6: return byte(); // small and positive
        default: return u32();
        }
    }
};

inline const std::string& us_keymap() {
    static const std::string text = [] {
        xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        xkb_keymap* map = xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        char* t = xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1);
        std::string s = t;
        std::free(t);
        xkb_keymap_unref(map);
        xkb_context_unref(ctx);
        return s;
    }();
    return text;
}

} // namespace fuzz
