// Keys to the screen readers before the program acts on them, as every toolkit's bridge hands
// them over: each press and release goes to the registry (NotifyListenersSync), which passes it
// to the readers' key listeners and answers whether one of them kept it; a kept key never reaches
// the program. That is how a reader's own commands (Orca's keypad, Insert and its other keys)
// work in a program, and how it hears what is typed.
#pragma once

#include "platform/display/backend.h"

#include <dbus/dbus.h>

#include <chrono>
#include <string>

namespace accessibility {

// How long a key waits for the registry's answer. The registry asks each reader in turn and a
// reader decides from its key bindings alone, which takes milliseconds; a reader busy speaking
// may take longer, and a key that did not wait for it would act on the program instead (keypad
// Enter would press the default button while the reader meant "where am I"). A registry that
// lets a key wait this long is asked about no more keys until it answers again, so that a hung
// one costs the program this pause once, not at every key.
inline constexpr auto key_answer_wait = std::chrono::milliseconds(1000);

// What the registry is told of a key: the protocol's device event, (uinnisb) as the registry of
// at-spi2-core 2.46 reads it (its introspection says (uiuuisb), which it refuses).
struct key_report {
    std::uint32_t type = 0; // 0 pressed, 1 released
    std::int32_t keysym = 0;
    std::int16_t key_code = 0;
    std::int16_t modifiers = 0;
    std::int32_t time = 0;
    std::string text; // what the key types, or the key symbol's name when it types nothing
    bool is_text = false;
};
key_report report_of(const display::event& e);

class key_forwarding {
public:
    // Listens to the window manager's keys, and to the registry for the readers' key listeners.
    explicit key_forwarding(DBusConnection* conn);
    ~key_forwarding();
    key_forwarding(const key_forwarding&) = delete;
    key_forwarding& operator=(const key_forwarding&) = delete;

    // The registry's word that a reader's key listener came or went; true for such a signal.
    bool on_signal(DBusMessage* m);

private:
    bool forward(const display::event& e);
    void ask_listeners();

    DBusConnection* conn_;
    DBusPendingCall* asking_ = nullptr; // the question about listeners, while it is open
    DBusPendingCall* late_ = nullptr;   // a key's answer that came too late, while awaited
    bool listening_ = false;            // a reader listens to keys: each key is a round trip
};

} // namespace accessibility
