// The window manager's state, all of it, in one place: made by user::start and ended by user::end,
// the first and the last thing a program's entry does with the platform. Each file of user/ reaches
// its part through the_state(); none keeps state of its own. (The handle table, the display and
// the drawing services are layers of their own, with their own state.)
#pragma once

#include "platform/display/backend.h"
#include "platform/user/dialog_template.h"
#include "platform/user/key_listener.h"
#include "platform/user/window.h"

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace user {

// Focus, activation, capture, the cursor and the keys (input.cpp).
struct input_state {
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    HCURSOR cursor = nullptr;
    HWND pointer_top = nullptr; // the top-level window the pointer was last seen over
    POINT pointer{0, 0};        // screen coordinates
    std::array<bool, 256> keys{};
    user::key_listener key_listener; // a screen reader's, which hears each key first
    // The platform's standard cursors, one permanent object for each shape.
    std::array<HCURSOR, 2> standard_cursors{};
};

// A message of the user's input, and what only the queue knows of it: the character its key
// types, as the display reported it. The program sees the MSG alone, which has no room for it.
struct input_message {
    MSG msg;
    char typed = 0;
};

// The one thread's queue (message_queue.cpp).
struct queue_state {
    std::deque<MSG> posted;
    // Input waits behind posted messages, so that what TranslateMessage posts for a key comes
    // before the next key.
    std::deque<input_message> input;
    // The last key presses the program took that type something, oldest first, for
    // TranslateMessage to find again; a program translates a key soon after it takes it.
    struct taken_key {
        input_message key;
        bool translated = false;
    };
    std::deque<taken_key> taken_keys;
    // Raw events from the display, turned into input messages one at a time and only when the
    // program is ready for the next one, so that capture and focus apply as they are then.
    std::deque<display::event> events;
    bool quit = false;
    int quit_code = 0;
    DWORD last_message_time = 0;
};

// One window timer, or a thread timer (no window) with its procedure (timers.cpp).
struct timer {
    HWND hwnd;
    UINT_PTR id;
    std::chrono::milliseconds period;
    display::clock::time_point due;
    TIMERPROC proc;
};

// What the dialog manager keeps of each dialog (dialog_manager.cpp).
struct dialog_state {
    DLGPROC proc = nullptr;
    HFONT font = nullptr;
    bool owns_font = false;
    int base_x = 0;
    int base_y = 0;
    bool ended = false;
    INT_PTR result = 0;
    WORD default_id = IDOK;
    HWND saved_focus = nullptr;
    // What the dialog was made from, and the control made for each of its items, so that it can be
    // laid out again in dialog units of another DPI.
    std::shared_ptr<const dialog_template> made_from;
    std::vector<HWND> controls;
};

struct state {
    // Classes, and the top-level windows oldest first; the windows themselves live in the
    // platform's handle table (window_table.cpp).
    std::vector<std::unique_ptr<window_class>> classes;
    std::vector<window*> top_levels;
    queue_state queue;
    input_state input;
    std::vector<timer> timers;
    UINT_PTR next_thread_timer_id = 1;
    // The creation hooks and the window event hooks, oldest first (hooks.cpp).
    std::vector<HHOOK> cbt_hooks;
    std::vector<HWINEVENTHOOK> win_event_hooks;
    std::unordered_map<HWND, dialog_state> dialogs;
    // The system colours and their permanent brushes (system_colours.cpp).
    std::array<COLORREF, SYS_COLOR_COUNT> colours{};
    std::array<HBRUSH, SYS_COLOR_COUNT> colour_brushes{};
    // The contexts GetDC and GetWindowDC handed out and not yet released, and the developer's
    // check on what a paint leaves changed (paint_cycle.cpp).
    std::set<HDC> screen_dcs;
    bool paint_check = false;
};

// The state user::start made. Using the window manager before start, or after end, is a
// program's fault: it is said on stderr and the program ends.
state& the_state();

} // namespace user
