// The shell: handing a document or a link to the program the desktop opens it with.
#pragma once

#include "platform/user/winuser.h"

// Results of ShellExecute: any value above 32 is success, these small ones say why it failed.
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_OOM = 8;
inline constexpr int SE_ERR_NOASSOC = 31;

// Only the verb "open" (or none, which means it) is known. The file is handed, as one argument
// and never through a command interpreter, to the desktop's opener (xdg-open; the environment
// variable NOTICE_OPENER names another), which is not waited for. Refused: an empty file, one
// that starts with '-' (the opener would read it as an option) or holds control characters, and
// any parameters (the opener takes the target alone). The owner window and the show command are
// not used: how the target is shown is the opener's business.
HINSTANCE ShellExecute(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show_command);
