// Window-creation hooks: a framework binds its object to a window before the window's first
// message, the way it does on the platform.
#include "platform/user/internal.h"

#include <algorithm>
#include <vector>

#include <unistd.h>

namespace user {

namespace {

struct hook {
    HHOOK handle;
    HOOKPROC proc;
};

std::vector<hook>& cbt_hooks() {
    static std::vector<hook> hooks;
    return hooks;
}

std::uintptr_t next_hook = 1;

} // namespace

bool cbt_allows_create(HWND hwnd, CREATESTRUCT* cs) {
    if (cbt_hooks().empty()) return true;
    CBT_CREATEWND info{cs, nullptr};
    // The newest hook runs first and decides whether to pass the call on.
    const hook h = cbt_hooks().back();
    return h.proc(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&info)) == 0;
}

} // namespace user

using namespace user;

HHOOK SetWindowsHookEx(int id, HOOKPROC proc, HINSTANCE module, DWORD thread_id) {
    // A hook for every thread of the desktop would need its procedure in a module of its own; a
    // program hooks its own thread.
    if (id != WH_CBT || proc == nullptr) return nullptr;
    if (thread_id != GetCurrentThreadId() && (thread_id != 0 || module == nullptr)) return nullptr;
    const auto handle = reinterpret_cast<HHOOK>((std::uintptr_t{1} << 47) | next_hook++);
    cbt_hooks().push_back({handle, proc});
    return handle;
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::gettid()); }

BOOL UnhookWindowsHookEx(HHOOK handle) {
    auto& hooks = cbt_hooks();
    const auto it = std::find_if(hooks.begin(), hooks.end(), [&](const hook& h) { return h.handle == handle; });
    if (it == hooks.end()) return FALSE;
    hooks.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK handle, int code, WPARAM wparam, LPARAM lparam) {
    auto& hooks = cbt_hooks();
    const auto it = std::find_if(hooks.begin(), hooks.end(), [&](const hook& h) { return h.handle == handle; });
    if (it == hooks.end() || it == hooks.begin()) return 0;
    return (it - 1)->proc(code, wparam, lparam);
}

// ---- Window events ---------------------------------------------------------------------------------

namespace {

struct win_event_hook {
    HWINEVENTHOOK handle;
    DWORD min;
    DWORD max;
    WINEVENTPROC proc;
};

std::vector<win_event_hook>& win_event_hooks() {
    static std::vector<win_event_hook> hooks;
    return hooks;
}

std::uintptr_t next_win_event_hook = 1;

} // namespace

HWINEVENTHOOK SetWinEventHook(DWORD event_min, DWORD event_max, HMODULE, WINEVENTPROC proc, DWORD, DWORD,
                              DWORD flags) {
    if (proc == nullptr || event_min > event_max || flags != WINEVENT_INCONTEXT) return nullptr;
    const auto handle = reinterpret_cast<HWINEVENTHOOK>((std::uintptr_t{1} << 44) | next_win_event_hook++);
    win_event_hooks().push_back({handle, event_min, event_max, proc});
    return handle;
}

BOOL UnhookWinEvent(HWINEVENTHOOK handle) {
    auto& hooks = win_event_hooks();
    const auto it = std::find_if(hooks.begin(), hooks.end(), [&](const win_event_hook& h) { return h.handle == handle; });
    if (it == hooks.end()) return FALSE;
    hooks.erase(it);
    return TRUE;
}

void NotifyWinEvent(DWORD event, HWND hwnd, LONG id_object, LONG id_child) {
    if (win_event_hooks().empty()) return;
    // A hook may hook or unhook while it runs; those called are the ones there when the event came.
    const std::vector<win_event_hook> hooks = win_event_hooks();
    const DWORD time = GetTickCount();
    for (const win_event_hook& h : hooks) {
        if (event < h.min || event > h.max) continue;
        const auto& live = win_event_hooks();
        if (std::none_of(live.begin(), live.end(), [&](const win_event_hook& l) { return l.handle == h.handle; }))
            continue;
        h.proc(h.handle, event, hwnd, id_object, id_child, 1, time);
    }
}
