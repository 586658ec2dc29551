#include "platform/display/x11/keyboard.h"

#include "platform/loading/xcb_xkb.h"

#include <xcb/xcbext.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdio>

namespace display::x11 {

namespace {

// The extension by its name, in a record of our own: libxcb-xkb's is in that library, which is
// opened only when the key map is read, after the first frame (and then asks the server again).
xcb_extension_t xkb_extension{"XKEYBOARD", 0};

} // namespace

void keyboard::ask(connection& c) { xcb_prefetch_extension_data(c.get(), &xkb_extension); }

std::unique_ptr<keyboard> keyboard::open(connection& c, std::string& error) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c.get(), &xkb_extension);
    if (ext == nullptr || ext->present == 0) {
        error = "the X server has no XKB extension";
        return nullptr;
    }
    return std::unique_ptr<keyboard>(new keyboard(c, ext->first_event));
}

keyboard::keyboard(connection& c, std::uint8_t event_base) : c_(c), event_base_(event_base) {}

keyboard::~keyboard() {
    translator_.reset();
    if (ctx_ != nullptr) xkb_context_unref(ctx_);
}

void keyboard::load() {
    if (load_tried_) return;
    load_tried_ = true;
    const char* problem = nullptr;
    if (xkb_x11_setup_xkb_extension(c_.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 0)
        problem = "the X server's XKB extension is too old";
    if (problem == nullptr) {
        device_ = xkb_x11_get_core_keyboard_device_id(c_.get());
        // The keymap comes from the server: no include paths or environment names are needed.
        ctx_ = xkb_context_new(
            static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
        if (device_ < 0 || ctx_ == nullptr) problem = "the X server has no core keyboard";
    }
    if (problem == nullptr && !load_keymap()) problem = "cannot read the X server's keymap";
    if (problem != nullptr) {
        // The program still runs, for the mouse; it says once why keys do nothing.
        if (!c_.broken()) std::fprintf(stderr, "%s: %s; keys are ignored\n", program_invocation_short_name, problem);
        return;
    }

    const auto device_spec = static_cast<xcb_xkb_device_spec_t>(device_);
    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr std::uint16_t map_parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                        XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                        XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                        XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events(c_.get(), device_spec, events, 0, events, map_parts, map_parts, nullptr);
    // Held keys then repeat as presses alone, without the fake releases in between. Nothing
    // waits for the answer: it changes only how later repeats are reported.
    xcb_discard_reply(c_.get(),
                      xcb_xkb_per_client_flags(c_.get(), device_spec, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                               XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                          .sequence);
}

bool keyboard::load_keymap() {
    xkb_keymap* map = xkb_x11_keymap_new_from_device(ctx_, c_.get(), device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (map == nullptr) return false;
    translator_ = std::make_unique<key_translator>(map);
    xkb_keymap_unref(map);
    return true;
}

void keyboard::handle_xkb_event(const xcb_generic_event_t* e) {
    if (!translator_) return; // nothing was asked for yet
    // Every XKB event shares the event code; its own kind is in the second byte.
    const auto kind = reinterpret_cast<const std::uint8_t*>(e)[1];
    if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
        const auto* n = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(e);
        if (n->deviceID != device_ || (n->changed & XCB_XKB_NKN_DETAIL_KEYCODES) == 0) return;
        changed_ = true;
    } else if (kind == XCB_XKB_MAP_NOTIFY) {
        changed_ = true;
    }
}

std::optional<keyboard::key_event> keyboard::translate(xcb_keycode_t code, std::uint16_t state, bool down) {
    load();
    if (changed_) {
        changed_ = false;
        load_keymap();
    }
    const bool repeat = down && pressed_[code];
    pressed_[code] = down;
    if (!translator_) return std::nullopt;
    auto k = translator_->translate(code, state, down);
    if (!k) return std::nullopt;
    return key_event{*k, repeat};
}

} // namespace display::x11
