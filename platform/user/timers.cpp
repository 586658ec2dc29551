// Window timers on the backend's clock (a virtual one on the headless display). A timer that
// comes due is reported once, however late it is, and then runs a full period from that moment.
#include "platform/user/internal.h"
#include "platform/user/state.h"

#include <algorithm>
#include <vector>

namespace user {

namespace {

// The platform's shortest period; shorter requests are raised to it.
constexpr UINT minimum_period_ms = 10;

std::vector<timer>& timers() { return the_state().timers; }

} // namespace

void kill_timers_of(HWND hwnd) {
    auto& list = timers();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const timer& t) { return t.hwnd == hwnd; }), list.end());
}

std::optional<display::clock::time_point> next_timer_deadline() {
    const auto& list = timers();
    if (list.empty()) return std::nullopt;
    return std::min_element(list.begin(), list.end(), [](const timer& a, const timer& b) { return a.due < b.due; })
        ->due;
}

std::optional<MSG> next_due_timer(display::clock::time_point at) {
    auto& list = timers();
    auto it = std::min_element(list.begin(), list.end(), [](const timer& a, const timer& b) { return a.due < b.due; });
    if (it == list.end() || it->due > at) return std::nullopt;
    it->due = at + it->period;
    return MSG{it->hwnd, WM_TIMER, it->id, reinterpret_cast<LPARAM>(it->proc), GetTickCount(), {0, 0}};
}

} // namespace user

using namespace user;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
    if (hwnd != nullptr && find_window(hwnd) == nullptr) return 0;
    const std::chrono::milliseconds period{std::max(elapse_ms, minimum_period_ms)};
    auto& list = timers();
    if (hwnd == nullptr) id = the_state().next_thread_timer_id++;
    const auto due = user::now() + period;
    for (timer& t : list)
        if (t.hwnd == hwnd && t.id == id) {
            t = timer{hwnd, id, period, due, proc};
            return hwnd != nullptr && id == 0 ? 1 : id;
        }
    list.push_back(timer{hwnd, id, period, due, proc});
    return hwnd != nullptr && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& list = timers();
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == list.end()) return FALSE;
    list.erase(it);
    return TRUE;
}

// Milliseconds on the backend's clock, as message times are.
DWORD GetTickCount() {
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count());
}
