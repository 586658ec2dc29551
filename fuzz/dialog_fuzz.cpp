// Fuzz target for dialogs made from templates on the headless display: whatever the template says
// (font point size and face, classes, titles, creation data, sizes and places in dialog units),
// the dialog manager either makes the dialog or refuses it. A dialog that is made is painted,
// driven through its keyboard interface and by the mouse, and destroyed; afterwards no window and
// no drawing object may be left over.
#include "fuzz/check.h"
#include "platform/display/headless/headless_display.h"
#include "platform/gdi/object_handles.h"
#include "platform/user/dialog_manager.h"
#include "platform/user/start.h"
#include "platform/user/window.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    }
    return FALSE;
}

// Dispatches what is waiting as a modal loop would, painting what owes a paint; never waits.
void pump(HWND dialog) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        if (!IsWindow(dialog) || !IsDialogMessage(dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
}

display::headless_display& screen() {
    static display::headless_display* d = [] {
        user::start();
        auto owned = std::make_unique<display::headless_display>();
        display::headless_display* raw = owned.get();
        display::install(std::move(owned));
        return raw;
    }();
    return *d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    display::headless_display& d = screen();
    const std::size_t windows = user::live_window_count();
    const std::size_t objects = gdi::live_object_count();

    if (HWND dialog = user::create_dialog({data, size}, nullptr, nullptr, dialog_proc, 0)) {
        const auto id = reinterpret_cast<display::window_id>(dialog);
        ShowWindow(dialog, SW_SHOW);
        pump(dialog);
        // The keyboard interface: tabbing both ways, a mnemonic with and without Alt, the default
        // button, then a click in the middle of the client area.
        d.press_key(id, VK_TAB);
        d.press_key(id, VK_TAB, 0, display::modifier::shift);
        d.press_key(id, 'N', 'n');
        d.press_key(id, 'N', 'n', display::modifier::alt);
        d.press_key(id, VK_RETURN, '\r');
        RECT client{};
        GetClientRect(dialog, &client);
        d.click(id, client.right / 2, client.bottom / 2);
        pump(dialog);
        if (IsWindow(dialog)) DestroyWindow(dialog);
        pump(nullptr);
    }

    FUZZ_CHECK(user::live_window_count() == windows);
    FUZZ_CHECK(gdi::live_object_count() == objects);
    return 0;
}
