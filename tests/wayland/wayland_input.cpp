// The Wayland end-to-end tests' hands: one virtual keyboard and one virtual pointer on the
// compositor's first seat, kept for the whole session (a keyboard made just before a key can
// deliver the press as already down when the window gains the focus); or, where the compositor
// offers no such keyboard but KDE's fake input (KWin), its keys and pointer, which KWin makes with
// its own keymap (US, as the tests' keymap is). It reads commands from
// standard input, one a line, and answers each with "ok" once the compositor has handled it:
//
//   key CHORD      presses and releases a key, with modifiers: "Return", "alt+n", "alt+F4"
//   move X Y       moves the pointer to X, Y of the output (in its logical pixels)
//   click X Y      moves there and clicks the left button
//   token          asks the compositor for an activation token, as a launcher does, and answers
//                  "ok TOKEN"
//
//   wayland-input WIDTH HEIGHT     (the output's logical size, which absolute motion is relative to)
#include <fake-input-client-protocol.h>
#include <virtual-keyboard-unstable-v1-client-protocol.h>
#include <wlr-virtual-pointer-unstable-v1-client-protocol.h>
#include <xdg-activation-v1-client-protocol.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

struct globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    xdg_activation_v1* activation = nullptr;
    org_kde_kwin_fake_input* fake = nullptr;
};

void on_global(void* data, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
    auto& g = *static_cast<globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && g.seat == nullptr)
        g.seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        g.keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(r, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        g.fake =
            static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, 4));
    else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        g.activation = static_cast<xdg_activation_v1*>(wl_registry_bind(r, name, &xdg_activation_v1_interface, 1));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener registry_events{on_global, on_global_remove};

std::uint32_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

class hands {
public:
    hands(wl_display* d, const globals& g, std::uint32_t width, std::uint32_t height)
        : display_(d), width_(width), height_(height), activation_(g.activation) {
        ctx_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        keymap_ = xkb_keymap_new_from_names(ctx_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        state_ = xkb_state_new(keymap_);
        if (g.keyboards == nullptr || g.pointers == nullptr) {
            fake_ = g.fake;
            org_kde_kwin_fake_input_authenticate(fake_, "wayland-input", "end-to-end tests");
            return;
        }
        keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
        char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("test-keymap", MFD_CLOEXEC);
        if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) std::abort();
        zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<std::uint32_t>(size));
        close(fd);
        std::free(text);
        pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    }

    // The key whose first symbol is `name`; nothing for a name no key has.
    std::optional<xkb_keycode_t> key_named(const std::string& name) const {
        xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (sym == XKB_KEY_NoSymbol) sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= xkb_keymap_max_keycode(keymap_); ++code) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap_, code, 0, 0, &syms) > 0 && syms[0] == sym) return code;
        }
        return std::nullopt;
    }

    void key(xkb_keycode_t code, bool down) {
        if (fake_ != nullptr) {
            org_kde_kwin_fake_input_keyboard_key(fake_, code - 8,
                                                 down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
            return;
        }
        zwp_virtual_keyboard_v1_key(keyboard_, now_ms(), code - 8,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(state_, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    void move(std::uint32_t x, std::uint32_t y) {
        if (fake_ != nullptr) {
            org_kde_kwin_fake_input_pointer_motion_absolute(fake_, wl_fixed_from_int(static_cast<int>(x)),
                                                            wl_fixed_from_int(static_cast<int>(y)));
            return;
        }
        zwlr_virtual_pointer_v1_motion_absolute(pointer_, now_ms(), x, y, width_, height_);
        zwlr_virtual_pointer_v1_frame(pointer_);
    }

    void button(bool down) {
        if (fake_ != nullptr) {
            org_kde_kwin_fake_input_button(fake_, 0x110,
                                           down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
            return;
        }
        zwlr_virtual_pointer_v1_button(pointer_, now_ms(), 0x110,
                                       down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer_);
    }

    bool sync() { return wl_display_roundtrip(display_) >= 0; }

    // A new activation token; nothing when the compositor offers none or does not answer.
    std::optional<std::string> token() {
        if (activation_ == nullptr) return std::nullopt;
        static constexpr xdg_activation_token_v1_listener events{
            .done = [](void* data, xdg_activation_token_v1*, const char* token) {
                *static_cast<std::optional<std::string>*>(data) = token;
            }};
        std::optional<std::string> given;
        xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation_);
        xdg_activation_token_v1_add_listener(request, &events, &given);
        xdg_activation_token_v1_commit(request);
        while (!given && sync()) {
        }
        xdg_activation_token_v1_destroy(request);
        return given;
    }

private:
    wl_display* display_;
    std::uint32_t width_, height_;
    xkb_context* ctx_;
    xkb_keymap* keymap_;
    xkb_state* state_;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    org_kde_kwin_fake_input* fake_ = nullptr;
    xdg_activation_v1* activation_;
};

std::string run(hands& h, const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "key") {
        std::string chord;
        in >> chord;
        std::vector<xkb_keycode_t> keys;
        std::size_t start = 0;
        for (;;) {
            const std::size_t plus = chord.find('+', start);
            std::string name = chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            if (name == "alt") name = "Alt_L";
            else if (name == "shift") name = "Shift_L";
            else if (name == "ctrl") name = "Control_L";
            const auto code = h.key_named(name);
            if (!code) return "error no key " + name;
            keys.push_back(*code);
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
        for (xkb_keycode_t k : keys) h.key(k, true);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) h.key(*k, false);
    } else if (verb == "move" || verb == "click") {
        std::uint32_t x = 0, y = 0;
        if (!(in >> x >> y)) return "error expected X Y";
        h.move(x, y);
        if (verb == "click") {
            // The window hears of the pointer before the button, as from a hand.
            if (!h.sync()) return "error lost the compositor";
            h.button(true);
            h.button(false);
        }
    } else if (verb == "token") {
        const auto token = h.token();
        return token ? "ok " + *token : "error no activation token";
    } else if (verb != "sync") {
        return "error unknown command " + verb;
    }
    return h.sync() ? "ok" : "error lost the compositor";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wayland-input WIDTH HEIGHT\n");
        return 2;
    }
    wl_display* d = wl_display_connect(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "wayland-input: no compositor\n");
        return 1;
    }
    globals g;
    wl_registry* r = wl_display_get_registry(d);
    wl_registry_add_listener(r, &registry_events, &g);
    wl_display_roundtrip(d);
    if (g.seat == nullptr || ((g.keyboards == nullptr || g.pointers == nullptr) && g.fake == nullptr)) {
        std::fprintf(stderr, "wayland-input: the compositor offers no virtual keyboard or pointer, nor fake input\n");
        return 1;
    }
    hands h(d, g, static_cast<std::uint32_t>(std::atoi(argv[1])), static_cast<std::uint32_t>(std::atoi(argv[2])));
    std::cout << (h.sync() ? "ready" : "error lost the compositor") << std::endl;
    for (std::string line; std::getline(std::cin, line);) std::cout << run(h, line) << std::endl;
    wl_display_disconnect(d);
    return 0;
}
