// What a screen reader is told about a window: its role, name, states, place, actions and text,
// worked out from its class and style the way the platform's own accessibility does it, through
// the window manager's public calls only. Nothing here knows of D-Bus; the numbers are the
// desktop's accessibility protocol's own (AT-SPI2 roles, states and coordinate kinds).
#pragma once

#include "platform/user/winuser.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace accessibility {

enum class role : std::uint32_t {
    dialog = 16,
    frame = 23,
    image = 27,
    label = 29,
    panel = 39,
    push_button = 43,
    application = 75,
    link = 88,
};
const char* role_name(role r);

enum class state : std::uint32_t {
    active = 1,
    enabled = 8,
    focusable = 11,
    focused = 12,
    iconified = 15,
    modal = 16,
    multi_line = 17,
    pressed = 20,
    resizable = 21,
    sensitive = 24,
    showing = 25,
    visible = 30,
    is_default = 39,
};
inline constexpr std::size_t state_count = 64;
using state_set = std::bitset<state_count>;
inline bool has(const state_set& set, state s) { return set.test(static_cast<std::size_t>(s)); }
// The protocol's form: two 32-bit words, state n in bit n % 32 of word n / 32.
std::vector<std::uint32_t> state_words(const state_set& set);
// The protocol's name of a state, as events name it ("focused").
const char* state_name(state s);

enum class coords : std::uint32_t { screen = 0, window = 1, parent = 2 };

struct extents {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const extents&) const = default;
};

struct action {
    const char* name;
    const char* description;
};

// The role of a window; a window of a class the platform does not describe is a panel.
role role_of(HWND hwnd);
// The name, UTF-8: the window text, less the mnemonic marks where the control draws them so.
std::string name_of(HWND hwnd);
state_set states_of(HWND hwnd);
// Where the window is, in the given coordinates: the screen, its top-level window's client area,
// or its parent's window rectangle. Nothing for a window that does not exist.
std::optional<extents> extents_of(HWND hwnd, coords kind);
// Decoration: a picture or a plain strip with no text of its own that takes no clicks (the
// notice's banner and its white strip). Readers are not shown it, as a web page's image with an
// empty alternative text is not shown: it has nothing to say, and over it lies what does.
bool is_decoration(HWND hwnd);
// The child windows a reader sees, in the window manager's order (the order of tabbing), less
// decoration.
std::vector<HWND> children_of(HWND hwnd);
// The top-level windows shown on the screen, oldest first: the application's children.
std::vector<HWND> shown_top_levels();
// The shown child at a point (in the given coordinates, taken as the window's own) as the eye
// finds it: what is drawn on top there (decoration aside), or null where there is nothing.
HWND child_at(HWND hwnd, int x, int y, coords kind);

// Labels and links carry their text (what they draw, UTF-8); other windows none.
bool has_text(HWND hwnd);
std::string text_of(HWND hwnd);

// A push button's or a link's one action, "click"; none for other windows.
std::vector<action> actions_of(HWND hwnd);
// The mnemonic's key, as the platform names it ("Alt+N"); empty without one.
std::string key_binding_of(HWND hwnd);
// Does what the user's click would do, through the messages the click sends: BM_CLICK to a push
// button, a press and release at a link's centre. Posted, so that the caller has its answer before
// the program acts on them (a click may end the program). False when the window cannot be
// clicked (disabled, hidden, or not a button or link).
bool do_action(HWND hwnd, int index);
// Moves the keyboard focus to a push button or another control the keyboard reaches (a tab
// stop); false for anything else.
bool grab_focus(HWND hwnd);

// The window's text as the window keeps it (the platform's code page, mnemonic marks and all).
std::string window_text(HWND hwnd);
// The text without its mnemonic marks: "&&" stands for "&", a lone "&" marks the next letter.
std::string without_mnemonic_marks(const std::string& text);
// The letter a lone "&" marks, upper case; 0 without one.
char mnemonic_of(const std::string& text);

} // namespace accessibility
