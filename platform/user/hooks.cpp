// Window-creation hooks: a framework binds its object to a window before the window's first
// message, the way it does on the platform.
#include "platform/user/internal.h"
#include "platform/user/state.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

namespace user {

namespace {

struct cbt_hook final : handles::object {
    explicit cbt_hook(HOOKPROC p) : handles::object(handles::kind::cbt_hook), proc(p) {}
    HOOKPROC proc;
};

// The thread's creation hooks, oldest first.
std::vector<HHOOK>& cbt_chain() { return the_state().cbt_hooks; }

cbt_hook* find_cbt_hook(HHOOK h) { return handles::find_as<cbt_hook>(h, handles::kind::cbt_hook); }

} // namespace

bool cbt_allows_create(HWND hwnd, CREATESTRUCT* cs) {
    if (cbt_chain().empty()) return true;
    CBT_CREATEWND info{cs, nullptr};
    // The newest hook runs first and decides whether to pass the call on.
    return find_cbt_hook(cbt_chain().back())
               ->proc(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&info)) == 0;
}

} // namespace user

using namespace user;

HHOOK SetWindowsHookEx(int id, HOOKPROC proc, HINSTANCE module, DWORD thread_id) {
    // A hook for every thread of the desktop would need its procedure in a module of its own; a
    // program hooks its own thread.
    if (id != WH_CBT || proc == nullptr) return nullptr;
    if (thread_id != GetCurrentThreadId() && (thread_id != 0 || module == nullptr)) return nullptr;
    const auto handle = static_cast<HHOOK>(handles::insert(std::make_unique<cbt_hook>(proc)));
    if (handle != nullptr) cbt_chain().push_back(handle);
    return handle;
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::gettid()); }

BOOL UnhookWindowsHookEx(HHOOK handle) {
    if (find_cbt_hook(handle) == nullptr) return FALSE;
    auto& chain = cbt_chain();
    chain.erase(std::find(chain.begin(), chain.end(), handle));
    handles::erase(handle);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK handle, int code, WPARAM wparam, LPARAM lparam) {
    if (find_cbt_hook(handle) == nullptr) return 0;
    auto& chain = cbt_chain();
    const auto it = std::find(chain.begin(), chain.end(), handle);
    if (it == chain.begin()) return 0;
    return find_cbt_hook(*(it - 1))->proc(code, wparam, lparam);
}

// ---- Window events ---------------------------------------------------------------------------------

namespace {

struct win_event_hook final : handles::object {
    win_event_hook(DWORD lo, DWORD hi, WINEVENTPROC p)
        : handles::object(handles::kind::win_event_hook), min(lo), max(hi), proc(p) {}
    DWORD min;
    DWORD max;
    WINEVENTPROC proc;
};

// Oldest first.
std::vector<HWINEVENTHOOK>& win_event_hooks() { return the_state().win_event_hooks; }

win_event_hook* find_win_event_hook(HWINEVENTHOOK h) {
    return handles::find_as<win_event_hook>(h, handles::kind::win_event_hook);
}

} // namespace

HWINEVENTHOOK SetWinEventHook(DWORD event_min, DWORD event_max, HMODULE, WINEVENTPROC proc, DWORD, DWORD, DWORD flags) {
    if (proc == nullptr || event_min > event_max || flags != WINEVENT_INCONTEXT) return nullptr;
    const auto handle =
        static_cast<HWINEVENTHOOK>(handles::insert(std::make_unique<win_event_hook>(event_min, event_max, proc)));
    if (handle != nullptr) win_event_hooks().push_back(handle);
    return handle;
}

BOOL UnhookWinEvent(HWINEVENTHOOK handle) {
    if (find_win_event_hook(handle) == nullptr) return FALSE;
    auto& hooks = win_event_hooks();
    hooks.erase(std::find(hooks.begin(), hooks.end(), handle));
    handles::erase(handle);
    return TRUE;
}

void NotifyWinEvent(DWORD event, HWND hwnd, LONG id_object, LONG id_child) {
    if (win_event_hooks().empty()) return;
    // A hook may hook or unhook while it runs; those called are the ones there when the event came
    // and still there when their turn comes.
    const std::vector<HWINEVENTHOOK> hooks = win_event_hooks();
    const DWORD time = GetTickCount();
    for (HWINEVENTHOOK h : hooks) {
        const win_event_hook* hook = find_win_event_hook(h);
        if (hook == nullptr || event < hook->min || event > hook->max) continue;
        hook->proc(h, event, hwnd, id_object, id_child, 1, time);
    }
}
