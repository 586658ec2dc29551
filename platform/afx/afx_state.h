// The framework's per-thread bookkeeping: the message being handled and the maps from handles to
// framework objects.
#pragma once

#include "platform/afx/afxwin.h"

#include <memory>
#include <unordered_map>

namespace afx {

struct thread_state {
    MSG last_sent{};
    CWnd* window_being_created = nullptr;
    HHOOK create_hook = nullptr;

    std::unordered_map<HWND, CWnd*> windows; // bound objects
    std::unordered_map<HGDIOBJ, CGdiObject*> objects;
    std::unordered_map<HDC, CDC*> contexts;

    // Wrappers for handles nobody bound, freed when a message loop runs dry (as the framework's
    // idle time always has), so that no code still holding one can see it go.
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary_windows;
    std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> temporary_objects;
    std::unordered_map<HDC, std::unique_ptr<CDC>> temporary_contexts;
};

thread_state& state();
void free_temporaries();
// The application stops naming `wnd` as its main window: the window went, or never came, or the
// object itself is going. Nothing may call through a main window that is gone.
void forget_main_window(const CWnd* wnd);

// Binds `wnd` to the next window this thread creates, before that window's first message.
void hook_window_create(CWnd* wnd);
// Ends what hook_window_create began; false when no window came to be bound.
bool unhook_window_create();

} // namespace afx
