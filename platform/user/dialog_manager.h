// The dialog manager's own entry: make a dialog and its controls from an extended template of a
// known length (CreateDialogIndirectParam takes a template by its address alone).
#pragma once

#include "platform/user/winuser.h"

#include <cstdint>
#include <span>

namespace user {

// Creates the dialog described by `template_bytes` (hidden while its controls are made), sends
// WM_INITDIALOG with `init_param`, sets the initial focus and shows it if its template asks.
// Null when the template is damaged or a control cannot be made; nothing is left behind then.
HWND create_dialog(std::span<const std::uint8_t> template_bytes, HINSTANCE instance, HWND parent, DLGPROC proc,
                   LPARAM init_param);

} // namespace user
