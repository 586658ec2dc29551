#include "platform/display/wayland/keyboard.h"

#include "platform/display/wayland/wayland_state.h"

#include <cstdio>
#include <unistd.h>

namespace display::wayland {

namespace {

keyboard& self(void* data) { return *static_cast<keyboard*>(data); }

void on_keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    self(data).on_keymap(format, fd, size);
    if (fd >= 0) close(fd);
}
void on_enter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array* keys) {
    self(data).on_enter(surface, keys);
}
void on_leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) { self(data).on_leave(); }
void on_key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key, std::uint32_t state) {
    self(data).on_key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED, time);
}
void on_modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                  std::uint32_t locked, std::uint32_t group) {
    self(data).on_modifiers(depressed, latched, locked, group);
}
void on_repeat_info(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    self(data).on_repeat_info(rate, delay);
}
constexpr wl_keyboard_listener keyboard_events{.keymap = on_keymap,
                                               .enter = on_enter,
                                               .leave = on_leave,
                                               .key = on_key,
                                               .modifiers = on_modifiers,
                                               .repeat_info = on_repeat_info};

// Linux input codes become XKB key codes 8 higher; the platform knows nothing beyond 255.
std::optional<xkb_keycode_t> xkb_code_of(std::uint32_t key) {
    if (key > 255 - 8) return std::nullopt;
    return static_cast<xkb_keycode_t>(key + 8);
}

modifier modifiers_of_state(std::uint32_t mods) {
    // xkbcommon numbers the real modifiers as the X core protocol does: Shift, Lock, Control, Mod1.
    modifier m = modifier::none;
    if ((mods & 0x1) != 0) m = m | modifier::shift;
    if ((mods & 0x4) != 0) m = m | modifier::control;
    if ((mods & 0x8) != 0) m = m | modifier::alt;
    return m;
}

} // namespace

keyboard::keyboard(wayland_state& s, wl_seat* seat) : s_(s) {
    if (seat == nullptr) return;
    proxy_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(proxy_, &keyboard_events, this);
}

keyboard::~keyboard() {
    if (focus_ != 0) s_.push({event::type::focus_out, focus_});
    if (proxy_ == nullptr) return;
    if (wl_keyboard_get_version(proxy_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(proxy_);
    else wl_keyboard_destroy(proxy_);
}

void keyboard::on_keymap(std::uint32_t format, int fd, std::uint32_t size) {
    // A keymap that cannot be read leaves none: keys are ignored rather than misread.
    translator_.reset();
    keymap_text_.reset();
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) return;
    keymap_text_ = read_keymap_text(fd, size);
    if (s_.started) load();
}

void keyboard::load() {
    if (!keymap_text_) return;
    const std::string text = std::move(*keymap_text_);
    keymap_text_.reset();
    // The keymap is complete in itself: no include paths or environment names are needed.
    xkb_context* ctx = xkb_context_new(
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (ctx == nullptr) return;
    // A keymap that does not compile is said in one line below, not in xkbcommon's many.
    xkb_context_set_log_level(ctx, XKB_LOG_LEVEL_CRITICAL);
    xkb_keymap* map = xkb_keymap_new_from_buffer(ctx, text.data(), text.size(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(ctx);
    if (map == nullptr) {
        std::fprintf(stderr, "%s: the compositor's keymap cannot be read; keys are ignored\n",
                     program_invocation_short_name);
        return;
    }
    translator_ = std::make_unique<key_translator>(map);
    xkb_keymap_unref(map);
}

void keyboard::forget(window_id id) {
    if (focus_ != id) return;
    focus_ = 0;
    pressed_.reset();
    next_repeat_.reset();
}

void keyboard::on_enter(wl_surface* surface, const wl_array* keys) {
    const toplevel* w = s_.find(surface);
    on_enter(w == nullptr ? 0 : w->id, keys);
}

void keyboard::on_enter(window_id w, const wl_array*) {
    if (focus_ != 0 && focus_ != w) on_leave();
    // Keys already down are not presses here (they were pressed elsewhere, as the key that
    // started the program): neither they nor their releases are reported.
    pressed_.reset();
    next_repeat_.reset();
    focus_ = w;
    if (w != 0) s_.push({event::type::focus_in, w});
}

void keyboard::on_leave() {
    const window_id was = focus_;
    forget(was);
    if (was != 0) s_.push({event::type::focus_out, was});
}

void keyboard::on_key(std::uint32_t key, bool down, std::uint32_t time) {
    const auto code = xkb_code_of(key);
    time_ = time;
    if (!code || focus_ == 0) return;
    if (!down && !pressed_[*code]) return; // pressed before the focus came
    const bool repeat = down && pressed_[*code];
    pressed_[*code] = down;
    if (down) {
        load();
        repeating_ = *code;
        pressed_time_ = time;
        pressed_at_ = s_.now();
        const bool repeats = translator_ != nullptr && xkb_keymap_key_repeats(translator_->keymap(), *code) != 0;
        if (repeats && repeat_timing_) next_repeat_ = s_.now() + repeat_timing_->delay;
        else next_repeat_.reset();
    } else if (*code == repeating_) {
        next_repeat_.reset();
    }
    report(*code, down, repeat);
}

void keyboard::repeat(clock::time_point now) {
    if (!next_repeat_ || *next_repeat_ > now || !repeat_timing_) return;
    // A repeat comes later than its key's press by the time that has passed since.
    time_ = pressed_time_ + static_cast<std::uint32_t>(
                                std::chrono::duration_cast<std::chrono::milliseconds>(now - pressed_at_).count());
    report(repeating_, true, true);
    // A program that was busy gets one repeat for the time it missed, not a burst.
    next_repeat_ = std::max(*next_repeat_ + repeat_timing_->interval, now);
}

void keyboard::on_modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    const std::uint32_t effective = depressed | latched | locked;
    state_ = core_state_of(effective, group);
    held_ = modifiers_of_state(effective);
}

void keyboard::on_repeat_info(std::int32_t rate, std::int32_t delay) {
    repeat_timing_ = repeat_of(rate, delay);
    if (!repeat_timing_) next_repeat_.reset();
}

void keyboard::report(xkb_keycode_t code, bool down, bool repeat) {
    if (!translator_) return;
    auto k = translator_->translate(code, state_, down);
    if (!k) return;
    event out{down ? event::type::key_down : event::type::key_up, focus_};
    out.virtual_key = k->virtual_key;
    out.scan_code = k->scan.code;
    out.extended = k->scan.extended;
    out.character = k->character;
    out.modifiers = k->modifiers;
    out.repeat = repeat;
    // As the desktop names the key for screen readers: the same key code and state an X server
    // would report for it.
    out.keysym = k->keysym;
    out.key_code = code;
    out.key_state = state_;
    out.time = time_;
    s_.push(out);
}

} // namespace display::wayland
