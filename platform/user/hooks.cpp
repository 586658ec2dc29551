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
