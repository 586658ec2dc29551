// The classes the platform's own windows belong to, registered at start-up: "Static", "Button"
// and the dialog class, "#32770", whose windows keep the dialog's extra bytes.
#include "platform/user/internal.h"

namespace user {

void register_system_classes() {
    WNDCLASS wc{};
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The controls keep their font, and a button its state, in two slots of their own.
    wc.lpfnWndProc = static_proc;
    wc.cbWndExtra = static_cast<int>(2 * sizeof(LONG_PTR));
    wc.lpszClassName = "Static";
    register_class(wc);
    wc.lpfnWndProc = button_proc;
    wc.lpszClassName = "Button";
    register_class(wc);
    wc.lpfnWndProc = DefDlgProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = dialog_class_name;
    register_class(wc);
}

} // namespace user
