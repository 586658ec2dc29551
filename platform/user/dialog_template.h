// Reading the platform's extended dialog template (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items)
// from bytes. Every length and offset is checked: a damaged template gives nothing.
#pragma once

#include "platform/user/winuser.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace user {

// A class or a title: a predefined ordinal (0xFFFF followed by a number) or text.
struct name_or_ordinal {
    std::optional<WORD> ordinal;
    std::string text; // narrow (Windows-1252); empty when an ordinal or none
};

struct dialog_item {
    DWORD help_id = 0;
    DWORD ex_style = 0;
    DWORD style = 0;
    SHORT x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    name_or_ordinal window_class; // 0x0080 button, 0x0081 edit, 0x0082 static, ...
    name_or_ordinal title;
    std::vector<std::uint8_t> creation_data;
};

struct dialog_template {
    WORD version = 0;   // dlgVer: 1
    WORD signature = 0; // 0xFFFF
    DWORD help_id = 0;
    DWORD ex_style = 0;
    DWORD style = 0;
    SHORT x = 0, y = 0, cx = 0, cy = 0;
    name_or_ordinal menu;
    name_or_ordinal window_class;
    std::string title;
    // Present when the style has DS_SETFONT.
    WORD point_size = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::string typeface;
    std::vector<dialog_item> items;
};

std::optional<dialog_template> parse_dialog_template(std::span<const std::uint8_t> bytes);

// The platform's dialog functions take a template by its address alone. The resource table notes
// where its dialog resources lie, so that a template inside one is read within it, and a damaged
// resource fails cleanly; a template anywhere else is the caller's memory, read as far as its own
// counts say, as the platform reads it.
void note_template_memory(std::span<const std::uint8_t> bytes);
std::span<const std::uint8_t> template_at(const void* address);

} // namespace user
