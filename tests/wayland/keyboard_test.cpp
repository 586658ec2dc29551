// A Wayland keyboard as the compositor drives it: the keymap it sends, the focus, the keys, the
// modifiers and repeat, with hostile keymaps and events for windows that are gone. No
// compositor is needed: the events are given as the listener would give them.
#include "platform/display/wayland/keyboard.h"
#include "platform/display/wayland/wayland_state.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace display;
using namespace display::wayland;
using std::chrono::milliseconds;

// Linux input codes.
constexpr std::uint32_t key_esc = 1, key_return = 28, key_a = 30, key_left_shift = 42, key_n = 49, key_f1 = 59;
constexpr std::uint32_t mod1 = 0x8;
constexpr window_id dialog = 7;

clock::time_point virtual_now;
clock::time_point read_virtual_clock() { return virtual_now; }

std::string us_keymap() {
    xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* map = xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1);
    std::string s = text;
    std::free(text);
    xkb_keymap_unref(map);
    xkb_context_unref(ctx);
    return s;
}

struct keyboard_fixture : ::testing::Test {
    keyboard_fixture() {
        s.now = read_virtual_clock;
        s.started = true;
    }
    // Sends `content` as the keymap, the compositor claiming `size` bytes (its own size by default).
    void send_keymap(const std::string& content, std::optional<std::uint32_t> size = std::nullopt,
                     std::uint32_t format = WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        ASSERT_GE(fd, 0);
        if (!content.empty()) {
            ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        }
        keys.on_keymap(format, fd, size.value_or(static_cast<std::uint32_t>(content.size() + 1)));
        close(fd);
    }
    std::vector<event> taken() {
        std::vector<event> out(s.queue.begin(), s.queue.end());
        s.queue.clear();
        return out;
    }
    std::vector<event> keys_taken() {
        std::vector<event> out;
        for (const event& e : taken())
            if (e.kind == event::type::key_down || e.kind == event::type::key_up) out.push_back(e);
        return out;
    }
    void tap(std::uint32_t key) {
        keys.on_key(key, true);
        keys.on_key(key, false);
    }

    wayland_state s;
    keyboard keys{s, nullptr};
};

TEST_F(keyboard_fixture, KeysOfTheCompositorsKeymapBecomeTheDialogKeysWithTheirCharacters) {
    send_keymap(us_keymap());
    keys.on_enter(dialog, nullptr);
    tap(key_return);
    keys.on_modifiers(mod1, 0, 0, 0);
    keys.on_key(key_n, true, 1234);
    const auto got = taken();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].kind, event::type::focus_in);
    EXPECT_EQ(got[1].kind, event::type::key_down);
    EXPECT_EQ(got[1].window, dialog);
    EXPECT_EQ(got[1].virtual_key, 0x0Du);
    EXPECT_EQ(got[1].scan_code, 0x1Cu);
    EXPECT_EQ(got[1].character, '\r');
    // As the desktop names it for screen readers: the keysym, the XKB key code and state.
    EXPECT_EQ(got[1].keysym, std::uint32_t{XKB_KEY_Return});
    EXPECT_EQ(got[1].key_code, key_return + 8);
    EXPECT_EQ(got[2].kind, event::type::key_up);
    EXPECT_EQ(got[3].virtual_key, unsigned('N'));
    EXPECT_EQ(got[3].character, 'n');
    EXPECT_EQ(got[3].modifiers, modifier::alt);
    EXPECT_EQ(got[3].key_state, mod1);
    EXPECT_EQ(got[3].time, 1234u);
    EXPECT_EQ(keys.held(), modifier::alt);
}

TEST_F(keyboard_fixture, HostileKeymapsLeaveKeysIgnoredAndNothingBroken) {
    const std::string good = us_keymap();
    struct row {
        const char* what;
        std::string content;
        std::optional<std::uint32_t> size;
        std::uint32_t format = WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1;
    };
    const row rows[] = {
        {"empty", "", 0},
        {"truncated", good.substr(0, good.size() / 2), std::nullopt},
        {"not a keymap", "\x7f ELF and then some bytes that are no keymap", std::nullopt},
        {"larger than memory allows", good, 0xFFFFFFFFu},
        {"of no format the backend reads", good, std::nullopt, WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        send_keymap(good); // a good one first: the bad one must replace it, not add to it
        send_keymap(r.content, r.size, r.format);
        keys.on_enter(dialog, nullptr);
        tap(key_esc);
        EXPECT_TRUE(keys_taken().empty());
        // A good keymap afterwards works again.
        send_keymap(good);
        tap(key_esc);
        EXPECT_EQ(keys_taken().size(), 2u);
    }
}

TEST_F(keyboard_fixture, KeysDownWhenTheFocusComesAreNoPresses) {
    send_keymap(us_keymap());
    keys.on_enter(dialog, nullptr); // Return held, from the terminal that started the program
    keys.on_key(key_return, false);
    EXPECT_TRUE(keys_taken().empty());
    tap(key_return);
    EXPECT_EQ(keys_taken().size(), 2u);
}

TEST_F(keyboard_fixture, KeysRepeatAsTheCompositorSaysAndStopWhenReleasedOrTurnedOff) {
    send_keymap(us_keymap());
    keys.on_repeat_info(25, 600);
    keys.on_enter(dialog, nullptr);
    virtual_now = clock::time_point{};
    keys.on_key(key_a, true);
    ASSERT_EQ(keys.next_repeat(), virtual_now + milliseconds(600));
    keys.repeat(virtual_now + milliseconds(599));
    EXPECT_EQ(keys_taken().size(), 1u); // the press alone
    keys.repeat(virtual_now + milliseconds(600));
    keys.repeat(virtual_now + milliseconds(640));
    auto got = keys_taken();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].repeat && got[1].repeat);
    EXPECT_EQ(got[0].virtual_key, unsigned('A'));
    keys.on_key(key_a, false);
    EXPECT_FALSE(keys.next_repeat().has_value());

    // Keys that do not repeat in the keymap (Shift) and a compositor that turns repeat off.
    keys.on_key(key_left_shift, true);
    EXPECT_FALSE(keys.next_repeat().has_value());
    keys.on_key(key_left_shift, false);
    keys.on_key(key_a, true);
    keys.on_repeat_info(0, 600);
    EXPECT_FALSE(keys.next_repeat().has_value());
}

TEST_F(keyboard_fixture, EventsForAWindowThatIsGoneOrUnknownAreDropped) {
    send_keymap(us_keymap());
    keys.on_enter(dialog, nullptr);
    keys.on_key(key_a, true);
    keys.forget(dialog);
    keys.on_key(key_a, false);
    tap(key_f1);
    keys.repeat(clock::time_point::max());
    keys.on_enter(window_id{0}, nullptr); // a surface that is not one of ours
    tap(key_f1);
    const auto got = taken();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, event::type::focus_in);
    EXPECT_EQ(got[1].kind, event::type::key_down);
}

} // namespace
