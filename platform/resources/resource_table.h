// The resources built into the executable: each a block of bytes found by type, by numeric id or
// name, and by language, as the platform's resource functions find them.
#pragma once

#include "platform/user/winuser.h"

#include <cstdint>
#include <optional>
#include <span>

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

inline LPCSTR const RT_BITMAP = MAKEINTRESOURCE(2);
inline LPCSTR const RT_DIALOG = MAKEINTRESOURCE(5);

// Language ids: a primary language in the low ten bits, a sublanguage above it.
inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD LANG_ENGLISH = 0x09;
inline constexpr WORD SUBLANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_ENGLISH_US = 0x01;
constexpr WORD MAKELANGID(WORD primary, WORD sub) { return static_cast<WORD>((sub << 10) | primary); }

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_LOADMAP3DCOLORS = 0x1000;

namespace resources {

// One resource as the build embeds it. A type or name is numeric when its text is null.
struct entry {
    WORD type_id;
    const char* type_name;
    WORD id;
    const char* name;
    WORD language;
    std::span<const std::uint8_t> bytes;
};

// Called once by the generated code of each program that carries resources, at start-up.
void register_module(std::span<const entry> entries);

// The program's own module: the instance handle its resources are found under.
HINSTANCE module_instance();

// The bytes of a resource, or nothing. `type` and `name` are numeric (MAKEINTRESOURCE) or text;
// a language of 0 takes the first match in any language.
std::optional<std::span<const std::uint8_t>> find(LPCSTR type, LPCSTR name, WORD language = 0);

} // namespace resources

// The program's own module for a null name; no other module is loaded.
HMODULE GetModuleHandle(LPCSTR module_name);
// The full path of the program's file, cut to fit and terminated; the length copied, 0 on failure.
DWORD GetModuleFileName(HMODULE module, LPSTR file_name, DWORD size);

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Loads a bitmap resource as a new display-compatible bitmap that the caller owns, or null.
// With width and height 0 the bitmap keeps its own size. LR_LOADMAP3DCOLORS maps the greys
// 128, 192 and 223 of the colour table to COLOR_3DSHADOW, COLOR_3DFACE and COLOR_3DLIGHT.
HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
