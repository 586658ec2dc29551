// One keyboard of a seat: the keymap the compositor sends for it read with xkbcommon, the focus,
// which keys are down, and key repeat, which on Wayland is the client's to make.
#pragma once

#include "platform/display/key_translator.h"
#include "platform/display/wayland/compositor_values.h"

#include <wayland-client.h>

#include <bitset>
#include <memory>
#include <optional>
#include <string>

namespace display::wayland {

struct wayland_state;

class keyboard {
public:
    keyboard(wayland_state& s, wl_seat* seat);
    ~keyboard();
    keyboard(const keyboard&) = delete;
    keyboard& operator=(const keyboard&) = delete;

    // Compiles the keymap last sent, which is put off until the program first waits (or the first
    // key), so that the first frame does not wait for it.
    void load();
    // The modifiers held, for pointer events.
    modifier held() const { return held_; }
    // The window that has this keyboard's focus, or 0.
    window_id focus() const { return focus_; }
    // The window is going: it no longer has the focus.
    void forget(window_id id);

    // When the held key next repeats; nothing when no key repeats.
    std::optional<clock::time_point> next_repeat() const { return next_repeat_; }
    // Reports the repeat that is due at `now`.
    void repeat(clock::time_point now);

    // ---- What the compositor says (public for the listener and for tests) ----
    void on_keymap(std::uint32_t format, int fd, std::uint32_t size);
    void on_enter(wl_surface* surface, const wl_array* keys);
    void on_enter(window_id w, const wl_array* keys);
    void on_leave();
    void on_key(std::uint32_t key, bool down, std::uint32_t time = 0);
    void on_modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    void on_repeat_info(std::int32_t rate, std::int32_t delay);

private:
    void report(xkb_keycode_t code, bool down, bool repeat);

    wayland_state& s_;
    wl_keyboard* proxy_ = nullptr;
    std::optional<std::string> keymap_text_; // sent and not yet compiled
    std::unique_ptr<key_translator> translator_;
    window_id focus_ = 0;
    std::bitset<256> pressed_; // pressed while the focus was ours, by XKB key code
    std::uint16_t state_ = 0;  // modifiers and group, as key_translator takes them
    modifier held_ = modifier::none;
    // Until the compositor says otherwise, the platform's own default: 500 ms, then 30 a second.
    std::optional<repeat_timing> repeat_timing_ = repeat_of(30, 500);
    xkb_keycode_t repeating_ = 0;
    std::optional<clock::time_point> next_repeat_;
    std::uint32_t time_ = 0;         // the compositor's time of the latest key, in milliseconds
    std::uint32_t pressed_time_ = 0; // and of the press that repeats, and when that came here
    clock::time_point pressed_at_;
};

} // namespace display::wayland
