// The server's keyboard: its keymap through xkbcommon-x11, reloaded when the user changes the
// layout, and which keys are down, so that auto-repeat can be told from a fresh press.
#pragma once

#include "platform/display/key_translator.h"
#include "platform/display/x11/connection.h"

#include <bitset>
#include <memory>

namespace display::x11 {

class keyboard {
public:
    // Asks whether the server has the XKB extension; `open` reads the answer, which can share a
    // round trip with other questions asked before it.
    static void ask(connection& c);
    // Nothing (with `error`) when the server has no XKB extension.
    static std::unique_ptr<keyboard> open(connection& c, std::string& error);
    ~keyboard();

    // Reads the keymap, which takes several round trips and a compilation: it is put off until
    // the program first waits for input, or the first key, whichever comes first. Once only.
    void load();

    // The first event code of the XKB extension: events from it carry this response type.
    std::uint8_t xkb_event_base() const { return event_base_; }
    // A keyboard or keymap change: the keymap is read again before the next key is translated,
    // once however many changes came before it (a client can send thousands in a second).
    void handle_xkb_event(const xcb_generic_event_t* e);

    struct key_event {
        key_info key;
        bool repeat = false;
    };
    std::optional<key_event> translate(xcb_keycode_t code, std::uint16_t state, bool down);
    // Keys released while another window had the keyboard are never reported to us.
    void forget_pressed_keys() { pressed_.reset(); }

private:
    keyboard(connection& c, std::uint8_t event_base);
    bool load_keymap();

    connection& c_;
    std::uint8_t event_base_;
    bool load_tried_ = false;
    bool changed_ = false; // since the keymap was last read
    xkb_context* ctx_ = nullptr;
    std::int32_t device_ = -1;
    std::unique_ptr<key_translator> translator_;
    std::bitset<256> pressed_;
};

} // namespace display::x11
