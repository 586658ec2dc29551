// The in-memory display: deterministic and instant. It keeps what was presented of each window,
// counts presents, runs a virtual clock that only moves when the program waits for a timer or a
// test moves it, and delivers input that a test injects as a user would give it.
#pragma once

#include "platform/display/backend.h"

#include <deque>
#include <functional>
#include <map>

namespace display {

class headless_display final : public backend {
public:
    struct options {
        int dpi = 96;
        RECT screen{0, 0, 1024, 768};
        RECT work_area{0, 0, 1024, 768};
        bool knows_screen_positions = true; // false: as a Wayland desktop
    };
    struct window_state {
        window_traits traits;
        bool visible = false;
        bool active = false;
        cursor_shape cursor = cursor_shape::arrow;
        gdi::surface shown; // what the user sees: the presented pixels
        int presents = 0;
        int moves = 0; // move_window calls
    };

    headless_display() : headless_display(options{}) {}
    explicit headless_display(options o) : options_(o) {}

    int dpi() const override { return options_.dpi; }
    RECT screen() const override { return options_.screen; }
    RECT work_area() const override { return options_.work_area; }
    bool knows_screen_positions() const override { return options_.knows_screen_positions; }
    void create_window(window_id id, const window_traits& traits) override;
    void destroy_window(window_id id) override;
    void show_window(window_id id, bool visible) override;
    void move_window(window_id id, const RECT& frame) override;
    void set_title(window_id id, const std::string& title) override;
    void activate(window_id id) override;
    void set_cursor(window_id id, cursor_shape shape) override;
    void present(window_id id, const gdi::surface& pixels, const gdi::region& dirty) override;
    clock::time_point now() const override { return now_; }
    std::optional<event> wait_event(std::optional<clock::time_point> deadline) override;
    std::optional<event> poll_event() override;
    bool lost() const override { return lost_; }

    // ---- The test's side ----
    void inject(const event& e) { queue_.push_back(e); }
    // A key pressed and released, typing `character` (0 for none), on a US keyboard: the key
    // that gives `virtual_key` there is the one pressed.
    void press_key(window_id w, unsigned virtual_key, char character = 0, modifier m = modifier::none);
    void move_mouse(window_id w, int x, int y);
    // Left button down and up at the same place, after moving there.
    void click(window_id w, int x, int y);
    void request_close(window_id w) { inject({event::type::close_request, w}); }
    // The desktop's scale changes: the display's DPI is `dpi` from now on, and the program hears so.
    void change_dpi(int dpi) {
        options_.dpi = dpi;
        event e{event::type::dpi_changed};
        e.dpi = dpi;
        inject(e);
    }
    // The desktop moves or sizes the window to `frame` (its client area on the screen), as a window
    // manager or another program does.
    void place_from_outside(window_id w, const RECT& frame);
    // Another program destroys the window: it is gone from the screen at once, and the program
    // hears of it as its next input.
    void destroy_from_outside(window_id w);
    // How many times the program has asked about a window after another program destroyed it.
    int requests_about_destroyed() const { return requests_about_destroyed_; }
    void advance(std::chrono::milliseconds ms) { now_ += ms; }

    const window_state* window(window_id id) const;
    // The most recently created window that still exists, or 0.
    window_id newest_window() const { return windows_.empty() ? 0 : order_.back(); }
    int total_presents() const { return total_presents_; }

    // Called when the program is about to wait and no input is queued: a test queues the next
    // input here, or changes something and lets the program repaint. When it twice in a row
    // queues nothing, no timer is due and nothing was presented in between, the program would
    // wait forever: wait_event throws std::logic_error instead of hanging the test.
    std::function<void(headless_display&)> on_idle;

private:
    void note_request(window_id id);

    options options_;
    clock::time_point now_{};
    std::deque<event> queue_;
    std::map<window_id, window_state> windows_;
    std::vector<window_id> order_;
    int total_presents_ = 0;
    std::vector<window_id> destroyed_from_outside_;
    int requests_about_destroyed_ = 0;
    int quiet_idles_ = 0;
    bool lost_ = false;
    int presents_at_quiet_idle_ = 0;
};

} // namespace display
