// CWnd: binding objects to windows, the framework's window procedure and message dispatch
// through the message maps, reflection of notifications back to the child that caused them.
#include "platform/afx/afx_state.h"

#include <algorithm>
#include <climits>

namespace afx {

thread_state& state() {
    // Never destroyed: at exit the wrappers it holds would ask the window manager about their
    // windows, and its tables may go first; the process's end takes the memory back.
    static thread_state& st = *new thread_state;
    return st;
}

void free_temporaries() {
    thread_state& st = state();
    // Handles are cleared before the wrappers are freed, so ~CWnd skips destroying or detaching a
    // window it never owned.
    for (auto& [h, w] : st.temporary_windows) w->m_hWnd = nullptr;
    for (auto& [h, o] : st.temporary_objects) o->m_hObject = nullptr;
    for (auto& [h, dc] : st.temporary_contexts) dc->m_hDC = dc->m_hAttribDC = nullptr;
    st.temporary_windows.clear();
    st.temporary_objects.clear();
    st.temporary_contexts.clear();
}

void forget_main_window(const CWnd* wnd) {
    // Clears the pointer only when wnd is the main window, so any window can call this on its way
    // out.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == wnd) app->m_pMainWnd = nullptr;
}

namespace {

// Exceptions end at the message boundary: the message counts as handled with a failure result.
LRESULT call_window_proc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    thread_state& st = state();
    // Saved and restored around the call, so after a message sent from inside a handler, Default
    // and GetCurrentMessage see the outer message again.
    const MSG saved = st.last_sent;
    st.last_sent = MSG{hwnd, message, wparam, lparam, 0, {0, 0}};
    LRESULT result = 0;
    try {
        result = wnd->WindowProc(message, wparam, lparam);
    } catch (CException* e) {
        // -1 from WM_CREATE makes window creation fail; other messages report 0. Exceptions that
        // are not CException pointers pass through.
        result = message == WM_CREATE ? -1 : 0;
        e->Delete();
    }
    st.last_sent = saved;
    return result;
}

} // namespace

} // namespace afx

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // Windows without a bound object get plain default processing.
    if (wnd == nullptr) return ::DefWindowProc(hwnd, message, wparam, lparam);
    return afx::call_window_proc(wnd, hwnd, message, wparam, lparam);
}

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CStatic, CWnd)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CWnd::~CWnd() {
    afx::forget_main_window(this);
    // Only the window's bound owner destroys it; a temporary or stale wrapper leaves it alone.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this) {
        // An object that goes before its window takes the window with it.
        ::DestroyWindow(m_hWnd);
    }
    if (m_hWnd != nullptr) Detach();
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND h) {
    auto& windows = afx::state().windows;
    auto it = windows.find(h);
    return it == windows.end() ? nullptr : it->second;
}

CWnd* PASCAL CWnd::FromHandle(HWND h) {
    if (h == nullptr) return nullptr;
    // Otherwise a temporary wrapper is made; it lives until the next free_temporaries, which runs
    // when a message loop finds its queue empty, so the pointer must not be kept across messages.
    if (CWnd* bound = FromHandlePermanent(h)) return bound;
    auto& slot = afx::state().temporary_windows[h];
    if (slot == nullptr) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = h;
    }
    return slot.get();
}

BOOL CWnd::Attach(HWND h) {
    // Binding fails for a null handle, an object already bound, or a handle another object owns,
    // so each window has at most one permanent object.
    if (h == nullptr || m_hWnd != nullptr || FromHandlePermanent(h) != nullptr) return FALSE;
    m_hWnd = h;
    afx::state().windows[h] = this;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h != nullptr) {
        auto& windows = afx::state().windows;
        if (auto it = windows.find(h); it != windows.end() && it->second == this) windows.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND h) {
    if (!::IsWindow(h) || !Attach(h)) return FALSE;
    // PreSubclassWindow runs after binding but before the procedure is swapped.
    PreSubclassWindow();
    const auto old =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // If the window already used AfxWndProc, keeping it as the super procedure would make
    // DefWindowProc call back into AfxWndProc without end.
    if (old != &AfxWndProc) m_pfnSuper = old;
    return TRUE;
}

HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper != nullptr) ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wparam, lparam, &result)) result = DefWindowProc(message, wparam, lparam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wparam, lparam)) return FALSE;
        *result = 1;
        return TRUE;
    }
    if (message == WM_DRAWITEM && lparam != 0) {
        // An owner-drawn child that is a framework object draws itself.
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        // The item's own object gets it as WM_REFLECT_BASE + WM_DRAWITEM; if it declines, this
        // window's map is tried.
        if (CWnd* child = FromHandlePermanent(dis->hwndItem); child != nullptr && child != this)
            if (child->OnChildNotify(message, wparam, lparam, result)) return TRUE;
    }
    // Non-command messages match on the message number alone.
    const AFX_MSGMAP_ENTRY* e = FindEntry(message, 0, 0);
    if (e == nullptr) return FALSE;
    *result = e->pfn(this, wparam, lparam);
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    return OnWndMsg(WM_REFLECT_BASE + message, wparam, lparam, result);
}

BOOL CWnd::OnCommand(WPARAM wparam, LPARAM) { return OnCmdMsg(LOWORD(wparam), HIWORD(wparam), nullptr, nullptr); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (m_pfnSuper != nullptr) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wparam, lparam);
    return ::DefWindowProc(m_hWnd, message, wparam, lparam);
}

LRESULT CWnd::Default() {
    // The message replayed is the one being processed, taken from last_sent rather than from the
    // caller.
    const MSG& m = afx::state().last_sent;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

const MSG* PASCAL CWnd::GetCurrentMessage() { return &afx::state().last_sent; }

BOOL CWnd::PreTranslateInput(LPMSG msg) {
    const bool key = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
    const bool mouse = msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST;
    // Only keyboard and mouse messages are offered to the dialog manager.
    return (key || mouse) && IsDialogMessage(msg);
}

void CWnd::OnNcDestroy() {
    afx::forget_main_window(this);
    // Default runs while the object is still bound; the restore below happens only if AfxWndProc
    // is still installed, so a procedure set over it later is left as it is.
    Default();
    // Give the window back its own procedure for whatever it still receives.
    if (m_pfnSuper != nullptr && ::IsWindow(m_hWnd) &&
        reinterpret_cast<WNDPROC>(::GetWindowLongPtr(m_hWnd, GWLP_WNDPROC)) == &AfxWndProc)
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    Detach();
    // PostNcDestroy comes last, after the object is unbound from its window.
    PostNcDestroy();
}

namespace {

BOOL modify(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags) {
    const auto style = static_cast<DWORD>(::GetWindowLong(hwnd, index));
    const DWORD changed = (style & ~remove) | add;
    // No change, no write: removing 0x10 from a style without that bit returns FALSE and skips
    // SetWindowPos.
    if (style == changed) return FALSE;
    ::SetWindowLong(hwnd, index, static_cast<LONG>(changed));
    // Non-zero flags, such as SWP_FRAMECHANGED, go into a position call that neither moves, sizes,
    // reorders nor activates.
    if (flags != 0)
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

} // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return modify(m_hWnd, GWL_STYLE, remove, add, flags); }
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    return modify(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

void CWnd::ScreenToClient(LPRECT r) const {
    POINT corners[2] = {{r->left, r->top}, {r->right, r->bottom}};
    ::ScreenToClient(m_hWnd, &corners[0]);
    ::ScreenToClient(m_hWnd, &corners[1]);
    *r = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void CWnd::GetWindowText(CString& text) const {
    // One more character than the text length, for the terminator.
    const int length = ::GetWindowTextLength(m_hWnd);
    ::GetWindowText(m_hWnd, text.GetBuffer(length + 1), length + 1);
    text.ReleaseBuffer();
}

void CWnd::CenterWindow(CWnd* alternate) {
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    RECT area = work;
    HWND owner = alternate != nullptr ? alternate->m_hWnd : ::GetParent(m_hWnd);
    // With an owner or alternate the window centres on that window's rectangle, otherwise on the
    // work area.
    if (owner != nullptr) ::GetWindowRect(owner, &area);
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    // In 64 bits: the rectangles may come from anywhere on (or off) the desktop.
    using wide = long long;
    const wide w = wide{r.right} - r.left, h = wide{r.bottom} - r.top;
    // With an area 0 to 1000 wide and a window 400 wide: x = 0 + (1000 - 0 - 400) / 2 = 300.
    wide x = area.left + (wide{area.right} - area.left - w) / 2;
    wide y = area.top + (wide{area.bottom} - area.top - h) / 2;
    const bool child = (GetStyle() & WS_CHILD) != 0;
    if (!child) {
        // Within the work area, the top-left corner first: a window larger than the area shows
        // its caption and the start of its contents.
        x = std::max<wide>(std::min<wide>(x, work.right - w), work.left);
        // With a work area 0 to 800 and width 1000, min(x, -200) = -200 and max with 0 gives 0,
        // the left edge; y is held the same way.
        y = std::max<wide>(std::min<wide>(y, work.bottom - h), work.top);
    }
    // Clamped to the int range before narrowing, so far-off rectangles do not wrap.
    POINT p{static_cast<LONG>(std::clamp<wide>(x, INT_MIN, INT_MAX)),
            static_cast<LONG>(std::clamp<wide>(y, INT_MIN, INT_MAX))};
    // A child is positioned in its parent's client coordinates, so the screen point is converted.
    if (child) ::ScreenToClient(::GetParent(m_hWnd), &p);
    ::SetWindowPos(m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::DestroyWindow() { return m_hWnd != nullptr ? ::DestroyWindow(m_hWnd) : FALSE; }
