/*
 * Turns an XKB keysym into the platform's virtual-key code, and a Unicode character into its
 * Windows-1252 byte. Letters, digits and function keys are worked out from their contiguous keysym
 * ranges. Every other keysym is looked up in named_keys, searched from its start. For the code
 * page, gdi's cp1252_to_unicode is asked only about the bytes where Windows-1252 differs from
 * Unicode.
 */
#include "platform/display/virtual_keys.h"

#include "platform/gdi/code_page.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace display {

namespace {

struct key_pair {
    xkb_keysym_t sym;
    unsigned vk;
};

// The platform's codes, by the names it gives them.
// clang-format off
constexpr key_pair named_keys[] = {
    {XKB_KEY_BackSpace, 0x08},    {XKB_KEY_Tab, 0x09},          {XKB_KEY_ISO_Left_Tab, 0x09},
    {XKB_KEY_Clear, 0x0C},        {XKB_KEY_Return, 0x0D},       {XKB_KEY_KP_Enter, 0x0D},
    {XKB_KEY_Shift_L, 0x10},      {XKB_KEY_Shift_R, 0x10},      {XKB_KEY_Control_L, 0x11},
    {XKB_KEY_Control_R, 0x11},    {XKB_KEY_Alt_L, 0x12},        {XKB_KEY_Alt_R, 0x12},
    {XKB_KEY_Meta_L, 0x12},       {XKB_KEY_Meta_R, 0x12},       {XKB_KEY_ISO_Level3_Shift, 0x12},
    {XKB_KEY_Pause, 0x13},        {XKB_KEY_Caps_Lock, 0x14},    {XKB_KEY_Escape, 0x1B},
    {XKB_KEY_space, 0x20},        {XKB_KEY_Prior, 0x21},        {XKB_KEY_Next, 0x22},
    {XKB_KEY_End, 0x23},          {XKB_KEY_Home, 0x24},         {XKB_KEY_Left, 0x25},
    {XKB_KEY_Up, 0x26},           {XKB_KEY_Right, 0x27},        {XKB_KEY_Down, 0x28},
    {XKB_KEY_Select, 0x29},       {XKB_KEY_Print, 0x2C},        {XKB_KEY_Execute, 0x2B},
    {XKB_KEY_Insert, 0x2D},       {XKB_KEY_Delete, 0x2E},       {XKB_KEY_Help, 0x2F},
    {XKB_KEY_Super_L, 0x5B},      {XKB_KEY_Super_R, 0x5C},      {XKB_KEY_Menu, 0x5D},
    {XKB_KEY_KP_0, 0x60},         {XKB_KEY_KP_1, 0x61},         {XKB_KEY_KP_2, 0x62},
    {XKB_KEY_KP_3, 0x63},         {XKB_KEY_KP_4, 0x64},         {XKB_KEY_KP_5, 0x65},
    {XKB_KEY_KP_6, 0x66},         {XKB_KEY_KP_7, 0x67},         {XKB_KEY_KP_8, 0x68},
    {XKB_KEY_KP_9, 0x69},         {XKB_KEY_KP_Multiply, 0x6A},  {XKB_KEY_KP_Add, 0x6B},
    {XKB_KEY_KP_Separator, 0x6C}, {XKB_KEY_KP_Subtract, 0x6D},  {XKB_KEY_KP_Decimal, 0x6E},
    {XKB_KEY_KP_Divide, 0x6F},    {XKB_KEY_KP_Home, 0x24},      {XKB_KEY_KP_End, 0x23},
    {XKB_KEY_KP_Prior, 0x21},     {XKB_KEY_KP_Next, 0x22},      {XKB_KEY_KP_Left, 0x25},
    {XKB_KEY_KP_Up, 0x26},        {XKB_KEY_KP_Right, 0x27},     {XKB_KEY_KP_Down, 0x28},
    {XKB_KEY_KP_Insert, 0x2D},    {XKB_KEY_KP_Delete, 0x2E},    {XKB_KEY_KP_Begin, 0x0C},
    {XKB_KEY_Num_Lock, 0x90},     {XKB_KEY_Scroll_Lock, 0x91},
    // The punctuation keys, as a US keyboard has them.
    {XKB_KEY_semicolon, 0xBA},    {XKB_KEY_equal, 0xBB},        {XKB_KEY_comma, 0xBC},
    {XKB_KEY_minus, 0xBD},        {XKB_KEY_period, 0xBE},       {XKB_KEY_slash, 0xBF},
    {XKB_KEY_grave, 0xC0},        {XKB_KEY_bracketleft, 0xDB},  {XKB_KEY_backslash, 0xDC},
    {XKB_KEY_bracketright, 0xDD}, {XKB_KEY_apostrophe, 0xDE},   {XKB_KEY_less, 0xE2},
};
// clang-format on

} // namespace

unsigned virtual_key_of(xkb_keysym_t sym) {
    // Lower and upper case give the same key: XKB_KEY_q and XKB_KEY_Q both become 'A' + 16, which
    // is 'Q'.
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return 'A' + (sym - XKB_KEY_a);
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return 'A' + (sym - XKB_KEY_A);
    if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return '0' + (sym - XKB_KEY_0);
    // F1 to F24 run on from 0x70: F1 is 0x70, F12 0x7B, F24 0x87.
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return 0x70 + (sym - XKB_KEY_F1);
    // Several keysyms share a code, as keypad and main-block cursor keys do (KP_Home and Home both
    // give 0x24), so the code alone does not say which key was pressed.
    for (const key_pair& k : named_keys)
        if (k.sym == sym) return k.vk;
    return 0;
}

char windows_1252_of(char32_t c) {
    // Below 0x80, and from 0xA0 to 0xFF, the code point is the byte itself, since Windows-1252
    // agrees with Latin-1 there.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    // Only bytes 0x80 to 0x9F remain, each checked in turn. The c >= 0x100 test keeps the code
    // points U+0080 to U+009F from matching, so they give 0, while the euro sign U+20AC finds its
    // byte 0x80.
    for (unsigned b = 0x80; b < 0xA0; ++b)
        if (gdi::cp1252_to_unicode(static_cast<unsigned char>(b)) == c && c >= 0x100) return static_cast<char>(b);
    return 0;
}

} // namespace display
