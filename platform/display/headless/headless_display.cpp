/*
 * An in-memory backend: windows live in a map by id, with a vector of ids in creation order for
 * newest_window, and ids destroyed from outside are kept so that later requests about them are
 * counted. present copies presented pixels into each window's shown surface. Input is a FIFO queue
 * the test fills; wait_event asks on_idle for more, jumps the virtual clock to a timer's deadline,
 * and throws when the program would wait forever.
 */
#include "platform/display/headless/headless_display.h"

#include "platform/display/scan_codes.h"

#include <algorithm>
#include <stdexcept>

namespace display {

// An id stays on the destroyed list for good, so each later request about it counts,
// destroy_window included.
void headless_display::note_request(window_id id) {
    const auto& gone = destroyed_from_outside_;
    if (std::find(gone.begin(), gone.end(), id) != gone.end()) ++requests_about_destroyed_;
}

void headless_display::create_window(window_id id, const window_traits& traits) {
    // A new entry starts invisible, inactive, with the arrow cursor, an empty surface and zero
    // counts.
    window_state& w = windows_[id];
    w.traits = traits;
    order_.push_back(id);
}

void headless_display::destroy_window(window_id id) {
    note_request(id);
    windows_.erase(id);
    // Every occurrence leaves the order list, so newest_window gives the newest window still
    // there.
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
}

void headless_display::show_window(window_id id, bool visible) {
    note_request(id);
    // Requests about unknown ids change nothing beyond being noted.
    if (auto it = windows_.find(id); it != windows_.end()) it->second.visible = visible;
}

void headless_display::move_window(window_id id, const RECT& frame) {
    note_request(id);
    if (auto it = windows_.find(id); it != windows_.end()) {
        it->second.traits.frame = frame;
        ++it->second.moves;
    }
}

// Only the frame changes, not moves, which counts the program's own move_window calls. Frame {100,
// 50, 400, 250} reports x 100, y 50, width 300, height 200; the event is queued even for an
// unknown id.
void headless_display::place_from_outside(window_id w, const RECT& frame) {
    if (auto it = windows_.find(w); it != windows_.end()) it->second.traits.frame = frame;
    event e{event::type::placed, w};
    e.x = frame.left;
    e.y = frame.top;
    e.width = frame.right - frame.left;
    e.height = frame.bottom - frame.top;
    inject(e);
}

void headless_display::set_title(window_id id, const std::string& title) {
    note_request(id);
    if (auto it = windows_.find(id); it != windows_.end()) it->second.traits.title = title;
}

void headless_display::activate(window_id id) {
    note_request(id);
    // The named window becomes the only active one; an unknown id leaves none active.
    for (auto& [other, state] : windows_) state.active = other == id;
}

void headless_display::set_cursor(window_id id, cursor_shape shape) {
    note_request(id);
    if (auto it = windows_.find(id); it != windows_.end()) it->second.cursor = shape;
}

void headless_display::present(window_id id, const gdi::surface& pixels, const gdi::region& dirty) {
    note_request(id);
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    gdi::surface& shown = it->second.shown;
    // A size change, the first present into the empty surface included, copies the whole surface
    // and ignores the dirty region; otherwise only the dirty rectangles, clipped to the surface,
    // are copied row by row.
    if (shown.width() != pixels.width() || shown.height() != pixels.height()) {
        shown = pixels;
    } else {
        for (const RECT& r : dirty.rects()) {
            const RECT c = gdi::rect_intersection(r, pixels.bounds());
            for (LONG y = c.top; y < c.bottom; ++y)
                std::copy(pixels.row(y) + c.left, pixels.row(y) + c.right, shown.row(y) + c.left);
        }
    }
    // Counted even for an empty dirty region; total_presents_ feeds the check for a program
    // waiting forever.
    ++it->second.presents;
    ++total_presents_;
}

std::optional<event> headless_display::poll_event() {
    if (queue_.empty()) return std::nullopt;
    event e = queue_.front();
    queue_.pop_front();
    // As a real display, it stays gone once it has said so.
    if (e.kind == event::type::connection_lost) lost_ = true;
    return e;
}

std::optional<event> headless_display::wait_event(std::optional<clock::time_point> deadline) {
    // on_idle runs only with nothing queued, and its queued input is returned at once.
    if (queue_.empty() && on_idle) on_idle(*this);
    if (!queue_.empty()) {
        quiet_idles_ = 0;
        return poll_event();
    }
    if (deadline) {
        // The virtual clock jumps to the deadline and never goes back: at 100 ms with a deadline
        // of 150 ms, now becomes 150 ms, nothing is returned, and the program's timer is due.
        now_ = std::max(now_, *deadline);
        return std::nullopt;
    }
    // The idle handler gave no input, but it may have changed what the program shows: let the
    // program paint and ask again. Twice in a row with nothing shown in between means it waits
    // for input that will never come.
    if (quiet_idles_ > 0 && total_presents_ == presents_at_quiet_idle_)
        throw std::logic_error("headless display: the program waits for input that no test will give");
    // The first quiet idle records the present count; the next throws only if it is unchanged.
    // Recorded at 5, a repaint to 6 lets the next quiet idle pass and record 6.
    ++quiet_idles_;
    presents_at_quiet_idle_ = total_presents_;
    return std::nullopt;
}

// Gone at once without going through destroy_window, so the program's own later destroy_window is
// counted as a request about a destroyed window.
void headless_display::destroy_from_outside(window_id w) {
    windows_.erase(w);
    order_.erase(std::remove(order_.begin(), order_.end(), w), order_.end());
    destroyed_from_outside_.push_back(w);
    inject({event::type::destroyed, w});
}

void headless_display::press_key(window_id w, unsigned virtual_key, char character, modifier m) {
    event e{event::type::key_down, w};
    e.virtual_key = virtual_key;
    // Without a US scan code for the key, scan_code stays 0 and extended false.
    if (const auto scan = us_scan_code_of(virtual_key)) {
        e.scan_code = scan->code;
        e.extended = scan->extended;
    }
    e.character = character;
    e.modifiers = m;
    inject(e);
    // The release copies the press, with the same scan code and modifiers, but types nothing.
    e.kind = event::type::key_up;
    e.character = 0;
    inject(e);
}

void headless_display::move_mouse(window_id w, int x, int y) {
    event e{event::type::mouse_move, w};
    e.x = x;
    e.y = y;
    inject(e);
}

// The move is queued first, so the program sees the pointer arrive before button 1 goes down and
// up.
void headless_display::click(window_id w, int x, int y) {
    move_mouse(w, x, y);
    event down{event::type::button_down, w};
    down.x = x;
    down.y = y;
    down.button = 1;
    inject(down);
    event up = down;
    up.kind = event::type::button_up;
    inject(up);
}

// The pointer stays valid only until the window leaves the map.
const headless_display::window_state* headless_display::window(window_id id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
}

} // namespace display
