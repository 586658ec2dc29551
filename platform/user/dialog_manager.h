// The dialog manager's entry points for frameworks: make a dialog and its controls from an
// extended template, and run a dialog modally.
#pragma once

#include "platform/user/winuser.h"

#include <cstdint>
#include <functional>
#include <span>

namespace user {

// Creates the dialog described by `template_bytes` (hidden while its controls are made), sends
// WM_INITDIALOG with `init_param`, sets the initial focus and shows it if its template asks.
// Null when the template is damaged or a control cannot be made; nothing is left behind then.
HWND create_dialog(std::span<const std::uint8_t> template_bytes, HINSTANCE instance, HWND parent, DLGPROC proc,
                   LPARAM init_param);

// Runs the message loop until EndDialog, then hides and destroys the dialog and returns the
// value given to EndDialog (-1 when the loop ends otherwise). `filter` sees each message first
// and returns true for one it has handled; `idle` runs whenever the queue has run dry, before
// the loop waits.
INT_PTR run_modal(HWND dialog, const std::function<bool(MSG&)>& filter, const std::function<void()>& idle = {});

} // namespace user
