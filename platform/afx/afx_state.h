// The framework's per-thread bookkeeping: the message being handled, how deep the window
// procedures are nested, and the maps from handles to framework objects.
#pragma once

#include "platform/afx/afxwin.h"

#include <memory>
#include <unordered_map>

namespace afx {

struct thread_state {
    MSG last_sent{};
    int depth = 0; // nesting of framework window procedures
    CWnd* window_being_created = nullptr;
    HHOOK create_hook = nullptr;

    std::unordered_map<HWND, CWnd*> windows; // bound objects
    std::unordered_map<HGDIOBJ, CGdiObject*> objects;
    std::unordered_map<HDC, CDC*> contexts;

    // Wrappers for handles nobody bound, freed when the outermost message has been handled.
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary_windows;
    std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> temporary_objects;
    std::unordered_map<HDC, std::unique_ptr<CDC>> temporary_contexts;
};

thread_state& state();
void free_temporaries();

} // namespace afx
