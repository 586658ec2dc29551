// Sending, posting and retrieving messages. There is one thread and so one queue. When the queue
// is empty, retrieval synthesises WM_PAINT for windows that owe a paint, presents finished
// surfaces, then WM_TIMER for due timers, and only then waits in the display backend.
#include "platform/user/internal.h"
#include "platform/user/state.h"

#include <algorithm>

namespace user {

namespace {

const MSG& message_of(const MSG& m) { return m; }
const MSG& message_of(const input_message& m) { return m.msg; }

bool is_key_press(UINT message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }

queue_state& queue() { return the_state().queue; }

bool matches(const MSG& m, HWND filter, UINT first, UINT last) {
    if (filter != nullptr && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

template <class Entry>
std::optional<Entry> take_from(std::deque<Entry>& q, HWND filter, UINT first, UINT last, bool remove) {
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!matches(message_of(*it), filter, first, last)) continue;
        Entry e = *it;
        if (remove) q.erase(it);
        return e;
    }
    return std::nullopt;
}

std::optional<MSG> take_input(HWND filter, UINT first, UINT last, bool remove) {
    auto e = take_from(queue().input, filter, first, last, remove);
    if (!e) return std::nullopt;
    if (remove && e->typed != 0 && is_key_press(e->msg.message)) {
        constexpr std::size_t kept = 16;
        auto& taken = queue().taken_keys;
        taken.push_back({*e});
        if (taken.size() > kept) taken.pop_front();
    }
    return e->msg;
}

// The character the key of this press types, found by the message's own fields, so that a copy
// finds it too; 0 for a press the queue never delivered. Presses alike in every field (the same
// key in the same millisecond) are told apart by order: the oldest not yet translated first,
// else the last one taken, else one still waiting in the queue.
char typed_by(const MSG& key) {
    const auto same = [&](const input_message& e) {
        const MSG& m = e.msg;
        return m.message == key.message && m.wParam == key.wParam && m.lParam == key.lParam && m.time == key.time;
    };
    auto& taken = queue().taken_keys;
    for (auto& t : taken)
        if (!t.translated && same(t.key)) {
            t.translated = true;
            return t.key.typed;
        }
    for (auto t = taken.rbegin(); t != taken.rend(); ++t)
        if (same(t->key)) return t->key.typed;
    for (const input_message& e : queue().input)
        if (same(e)) return e.typed;
    return 0;
}

// Takes whatever the backend has already reported, without waiting.
void drain_backend() {
    if (display::backend* b = display::current())
        while (auto e = b->poll_event()) queue().events.push_back(*e);
}

std::optional<MSG> synthesise_paint(HWND filter) {
    for (window* top : top_level_windows()) {
        if (window* w = next_to_paint(top)) {
            if (filter != nullptr && w->handle != filter && !IsChild(filter, w->handle)) continue;
            return MSG{w->handle, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
        }
    }
    return std::nullopt;
}

// One round of retrieval without waiting; what GetMessage and PeekMessage have in common.
std::optional<MSG> find_message(HWND filter, UINT first, UINT last, bool remove) {
    drain_backend();
    for (;;) {
        if (auto m = take_from(queue().posted, filter, first, last, remove)) return m;
        if (auto m = take_input(filter, first, last, remove)) return m;
        if (queue().events.empty()) break;
        const display::event e = queue().events.front();
        queue().events.pop_front();
        dispatch_backend_event(e);
    }
    if (queue().quit && (first == 0 || (WM_QUIT >= first && WM_QUIT <= last))) {
        if (remove) queue().quit = false;
        return MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue().quit_code), 0, GetTickCount(), {0, 0}};
    }
    if (first == 0 || (WM_PAINT >= first && WM_PAINT <= last))
        if (auto m = synthesise_paint(filter)) return m;
    present_finished();
    if (first == 0 || (WM_TIMER >= first && WM_TIMER <= last))
        if (auto m = next_due_timer(now())) return m;
    return std::nullopt;
}

} // namespace

void post(const MSG& msg) { queue().posted.push_back(msg); }
void post_input(const MSG& msg, char typed) { queue().input.push_back({msg, typed}); }

void forget_window(window* w) {
    const auto of_window = [&](const auto& e) { return message_of(e).hwnd == w->handle; };
    std::erase_if(queue().posted, of_window);
    std::erase_if(queue().input, of_window);
    kill_timers_of(w->handle);
}

LRESULT send(window* w, UINT message, WPARAM wparam, LPARAM lparam) {
    return w->proc != nullptr ? w->proc(w->handle, message, wparam, lparam) : 0;
}

display::clock::time_point now() {
    display::backend* b = display::current();
    return b != nullptr ? b->now() : display::clock::now();
}

} // namespace user

using namespace user;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    window* w = find_window(hwnd);
    return w != nullptr ? send(w, message, wparam, lparam) : 0;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (hwnd != nullptr && find_window(hwnd) == nullptr) return FALSE;
    post(MSG{hwnd, message, wparam, lparam, GetTickCount(), {0, 0}});
    return TRUE;
}

void PostQuitMessage(int exit_code) {
    queue().quit = true;
    queue().quit_code = exit_code;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    if (msg == nullptr) return FALSE;
    auto m = find_message(hwnd, first, last, (remove & PM_REMOVE) != 0);
    if (!m) return FALSE;
    *msg = *m;
    queue().last_message_time = m->time;
    return TRUE;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    if (msg == nullptr) return -1;
    for (;;) {
        if (auto m = find_message(hwnd, first, last, true)) {
            *msg = *m;
            queue().last_message_time = m->time;
            return m->message == WM_QUIT ? FALSE : TRUE;
        }
        display::backend* b = display::current();
        if (b == nullptr) return -1; // nothing could ever arrive
        if (auto e = b->wait_event(next_timer_deadline())) queue().events.push_back(*e);
    }
}

BOOL WaitMessage() {
    MSG m;
    if (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
    display::backend* b = display::current();
    if (b == nullptr) return FALSE;
    if (auto e = b->wait_event(next_timer_deadline())) queue().events.push_back(*e);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    window* w = find_window(msg->hwnd);
    if (w == nullptr) return 0;
    if (msg->message != WM_PAINT) return send(w, msg->message, msg->wParam, msg->lParam);
    // A paint handler that does not validate would be asked again at once, for ever; what it
    // was asked to paint counts as painted unless something new was invalidated meanwhile.
    const unsigned before = w->invalidations;
    const window_tracker tracked(w);
    const LRESULT result = send(w, WM_PAINT, 0, 0);
    if (tracked.survived(w) && w->invalidations == before) {
        w->update.clear();
        w->erase_pending = false;
        w->frame_pending = false;
    }
    return result;
}

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr) return FALSE;
    const UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP) return FALSE;
    // The real platform works the character out from the key and the keyboard's state; here the
    // display said what the key typed, and the queue kept that with the key's message. A press
    // the queue never delivered (one the program made up) types nothing.
    if (is_key_press(m))
        if (const char c = typed_by(*msg); c != 0)
            post(MSG{msg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                     static_cast<WPARAM>(static_cast<unsigned char>(c)), msg->lParam, msg->time, msg->pt});
    // Key messages count as translated whether they typed or not, as on the real platform.
    return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return proc != nullptr ? proc(hwnd, message, wparam, lparam) : 0;
}

DWORD GetMessageTime() { return queue().last_message_time; }
