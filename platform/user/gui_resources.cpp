// What the process holds of the system's objects, as the platform reports it.
#include "platform/gdi/object_handles.h"
#include "platform/user/winuser.h"

#include <cstdint>

namespace {

// The platform's pseudo-handle for the calling process: minus one, never a real handle.
HANDLE const current_process = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

} // namespace

HANDLE GetCurrentProcess() { return current_process; }

DWORD GetGuiResources(HANDLE process, DWORD flags) {
    if (process != current_process || flags != GR_GDIOBJECTS) return 0;
    return static_cast<DWORD>(gdi::live_object_count());
}
