// How windows relate: parents, children, siblings and dialog items; and whether a window takes input.
#include "platform/user/internal.h"

#include <algorithm>

using namespace user;

BOOL IsWindowEnabled(HWND hwnd) {
    window* w = find_window(hwnd);
    return w != nullptr && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// The return value is the previous disabled state. WM_ENABLE and the event are sent only on a real
// change: enabling a disabled window sends them, and enabling an enabled one sends nothing.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    window* w = find_window(hwnd);
    if (w == nullptr) return FALSE;
    const BOOL was_disabled = (w->style & WS_DISABLED) != 0 ? TRUE : FALSE;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    if ((was_disabled != FALSE) != (enable == FALSE)) {
        send(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
        NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_WINDOW, CHILDID_SELF);
    }
    return was_disabled;
}

HWND GetParent(HWND hwnd) {
    window* w = find_window(hwnd);
    return w != nullptr && w->parent != nullptr ? w->parent->handle : nullptr;
}

// The walk starts at the window's parent, so no window is its own child. A match is found at any
// depth.
BOOL IsChild(HWND parent, HWND hwnd) {
    window* p = find_window(parent);
    window* w = find_window(hwnd);
    if (p == nullptr || w == nullptr) return FALSE;
    for (w = w->parent; w != nullptr; w = w->parent)
        if (w == p) return TRUE;
    return FALSE;
}

// Only direct children are searched, front to back; the first child with a matching id wins.
HWND GetDlgItem(HWND dialog, int id) {
    window* d = find_window(dialog);
    if (d == nullptr) return nullptr;
    for (window* c : d->children)
        if (c->id == id) return c->handle;
    return nullptr;
}

// A top-level window reports 0 even if its id field is set.
int GetDlgCtrlID(HWND hwnd) {
    window* w = find_window(hwnd);
    return w != nullptr && w->parent != nullptr ? static_cast<int>(w->id) : 0;
}

// Siblings are the parent's children, front first, or else the top-level windows, oldest first.
// GW_CHILD gives the front child.
HWND GetWindow(HWND hwnd, UINT relation) {
    window* w = find_window(hwnd);
    if (w == nullptr) return nullptr;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
    const std::vector<window*>& siblings = w->parent != nullptr ? w->parent->children : top_level_windows();
    const auto it = std::find(siblings.begin(), siblings.end(), w);
    switch (relation) {
    case GW_HWNDFIRST: return siblings.front()->handle;
    case GW_HWNDLAST: return siblings.back()->handle;
    case GW_HWNDNEXT: return it + 1 != siblings.end() ? (*(it + 1))->handle : nullptr;
    case GW_HWNDPREV: return it != siblings.begin() ? (*(it - 1))->handle : nullptr;
    default: return nullptr;
    }
}
