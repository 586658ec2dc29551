// Making windows for framework objects: CWnd::CreateEx and its child and static forms, and the
// creation hook that binds an object to its window before the window's first message, for these
// and for dialogs alike.
#include "platform/afx/afx_state.h"

#include <utility>

namespace afx {

namespace {

// Runs as the thread's CBT hook; on HCBT_CREATEWND, wparam is the new window's handle, before that
// window gets any message. std::exchange clears the pending object, so only the first window
// created after hook_window_create is bound, and windows made later while the hook is still
// installed pass through untouched. Every call is passed on to the next hook.
LRESULT CALLBACK cbt_hook(int code, WPARAM wparam, LPARAM lparam) {
    thread_state& st = state();
    if (code == HCBT_CREATEWND && st.window_being_created != nullptr)
        std::exchange(st.window_being_created, nullptr)->SubclassWindow(reinterpret_cast<HWND>(wparam));
    return ::CallNextHookEx(st.create_hook, code, wparam, lparam);
}

} // namespace

// The hook is installed only when this thread has none, so repeated calls before an unhook reuse
// it; the object becomes the one the next created window binds to.
void hook_window_create(CWnd* wnd) {
    thread_state& st = state();
    if (st.create_hook == nullptr)
        st.create_hook = ::SetWindowsHookEx(WH_CBT, &cbt_hook, nullptr, ::GetCurrentThreadId());
    st.window_being_created = wnd;
}

// Returns true when the hook bound the pending object to a window, false when creation failed
// before the hook ran. The hook is removed every time, so the next hook_window_create installs it
// again.
bool unhook_window_create() {
    thread_state& st = state();
    const bool bound = st.window_being_created == nullptr;
    st.window_being_created = nullptr;
    if (st.create_hook != nullptr) ::UnhookWindowsHookEx(std::exchange(st.create_hook, nullptr));
    return bound;
}

} // namespace afx

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    // An object that already has a window gets no second one.
    if (m_hWnd != nullptr) return FALSE;
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // An object that ends itself when its window goes (PostNcDestroy) ends as well when it never
    // gets one.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // The hook goes in right before CreateWindowEx, so the window built here, not some other, is
    // the one bound.
    afx::hook_window_create(this);
    HWND hwnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                 cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // When the hook never bound the object, no window carries it, so it ends as it does when
    // PreCreateWindow refuses.
    if (!afx::unhook_window_create()) PostNcDestroy();
    return hwnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    // The rectangle becomes position and size: {10, 20, 110, 70} gives x 10, y 20, width 100,
    // height 50. The ID travels in the menu argument, which a child window takes as its control
    // ID.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext) {
    // WS_CHILD is always added and the extended style is 0; the create context reaches the window
    // as its creation parameters.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("Static", lpszText, dwStyle, rect, pParentWnd, nID);
}
