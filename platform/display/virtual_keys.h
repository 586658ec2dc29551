// The platform's virtual-key codes for X keysyms, and the Windows-1252 byte of a character.
#pragma once

#include <xkbcommon/xkbcommon.h>

namespace display {

// The virtual key of the key whose unshifted symbol is `sym`; 0 for keys the platform has no
// code for.
unsigned virtual_key_of(xkb_keysym_t sym);
// The Windows-1252 byte for `c`; 0 when the code page has none.
char windows_1252_of(char32_t c);

} // namespace display
