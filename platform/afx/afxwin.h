// The framework, as a program includes it.
#pragma once

#include "platform/afx/afx_app.h"

// The thunks that need the full window and context classes.
template <auto F> LRESULT afx::call_erase(CCmdTarget* t, WPARAM w, LPARAM) {
    return (as<F>(t)->*F)(CDC::FromHandle(reinterpret_cast<HDC>(w)));
}
template <auto F> LRESULT afx::call_mouse(CCmdTarget* t, WPARAM w, LPARAM l) {
    (as<F>(t)->*F)(static_cast<UINT>(w), CPoint(l));
    return 0;
}
template <auto F> LRESULT afx::call_set_cursor(CCmdTarget* t, WPARAM w, LPARAM l) {
    return (as<F>(t)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(w)), LOWORD(static_cast<std::uintptr_t>(l)),
                          HIWORD(static_cast<std::uintptr_t>(l)));
}
template <auto F> LRESULT afx::call_focus(CCmdTarget* t, WPARAM w, LPARAM) {
    (as<F>(t)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(w)));
    return 0;
}
