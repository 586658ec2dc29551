#include "platform/display/x11/keyboard.h"

// The XKB protocol header names a field "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

namespace display::x11 {

std::unique_ptr<keyboard> keyboard::open(connection& c, std::string& error) {
    std::uint8_t event_base = 0;
    if (xkb_x11_setup_xkb_extension(c.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &event_base,
                                    nullptr) == 0) {
        error = "the X server has no usable XKB extension";
        return nullptr;
    }
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(c.get());
    // The keymap comes from the server: no include paths or environment names are needed.
    xkb_context* ctx = xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES |
                                                                      XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (device < 0 || ctx == nullptr) {
        if (ctx != nullptr) xkb_context_unref(ctx);
        error = "the X server has no core keyboard";
        return nullptr;
    }
    std::unique_ptr<keyboard> k(new keyboard(c, ctx, device, event_base));
    if (!k->load_keymap()) {
        error = "cannot read the X server's keymap";
        return nullptr;
    }

    const auto device_spec = static_cast<xcb_xkb_device_spec_t>(device);
    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr std::uint16_t map_parts =
        XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
        XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
        XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events(c.get(), device_spec, events, 0, events, map_parts, map_parts, nullptr);
    // Held keys then repeat as presses alone, without the fake releases in between.
    std::free(xcb_xkb_per_client_flags_reply(
        c.get(),
        xcb_xkb_per_client_flags(c.get(), device_spec, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
    return k;
}

keyboard::keyboard(connection& c, xkb_context* ctx, std::int32_t device, std::uint8_t event_base)
    : c_(c), ctx_(ctx), device_(device), event_base_(event_base) {}

keyboard::~keyboard() {
    translator_.reset();
    xkb_context_unref(ctx_);
}

bool keyboard::load_keymap() {
    xkb_keymap* map = xkb_x11_keymap_new_from_device(ctx_, c_.get(), device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (map == nullptr) return false;
    translator_ = std::make_unique<key_translator>(map);
    xkb_keymap_unref(map);
    return true;
}

void keyboard::handle_xkb_event(const xcb_generic_event_t* e) {
    // Every XKB event shares the event code; its own kind is in the second byte.
    const auto kind = reinterpret_cast<const std::uint8_t*>(e)[1];
    if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
        const auto* n = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(e);
        if (n->deviceID != device_ || (n->changed & XCB_XKB_NKN_DETAIL_KEYCODES) == 0) return;
        load_keymap();
    } else if (kind == XCB_XKB_MAP_NOTIFY) {
        load_keymap();
    }
}

std::optional<keyboard::key_event> keyboard::translate(xcb_keycode_t code, std::uint16_t state, bool down) {
    const bool repeat = down && pressed_[code];
    pressed_[code] = down;
    auto k = translator_->translate(code, state, down);
    if (!k) return std::nullopt;
    return key_event{*k, repeat};
}

} // namespace display::x11
